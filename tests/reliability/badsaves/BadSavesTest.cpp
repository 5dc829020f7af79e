// Bad saves end to end: the real program started on a store that is broken in
// one way or another. Whatever it finds, it must say what is wrong with which
// file, end normally, keep every byte of the player's save somewhere, and play
// on from what can be read. The store's own tests look at each repair in
// detail; these check what the player gets from the program as a whole.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "reliability/Harness.h"
#include "reliability/Progress.h"

namespace {

using namespace reliability;
using nlohmann::json;

constexpr const char* kWalMode = "PRAGMA journal_mode=WAL;";

// A saved game in level 1 with some money and a paid station pad, as a save editor writes it.
std::string SavedGame(const fs::path& file, const std::string& money = "'777'") {
    return MakeStore(file, std::string(kWalMode) +
                               "INSERT INTO prefs VALUES('Level','int',1), ('Level_dt1','int',0),"
                               " ('Money','string'," + money + ");");
}

// Where the player's bytes must end up.
enum class Kept {
    InPlace,  // the file is used as it is
    MovedAside,  // renamed to <file>.bad-<time>: not a store
    Copied,      // copied to <file>.kept-<time> before the game writes over what it cannot read
};

struct Case {
    const char* name;
    // Writes the store (or whatever lies at its path) and returns an error text, "" when done.
    std::function<std::string(const fs::path& store)> prepare;
    std::vector<std::string> gist;  // each must appear in stderr
    Kept kept;
    int exitCode;
    int level;          // the level the game then shows; 0: no game to look at
    std::int64_t money; // the wallet it then shows
    const char* storedMoney;  // "Money" in the file afterwards, when it was moved aside or copied
    bool readOnlyFolder = false;
    rlim_t fileSizeLimit = RLIM_INFINITY;  // bytes; below the store's size means a full disk
};

std::string Garbage(const fs::path& store) {
    WriteBytes(store, std::string("sushi progress? not really.\n") + std::string(3000, '\x7f'));
    return {};
}

std::string Truncated(const fs::path& store) {
    std::string rows;
    for (int i = 0; i < 400; ++i)
        rows += std::string(i ? "," : "") + "('key" + std::to_string(i) + "','string','" + std::string(40, 'x') + "')";
    if (auto error = MakeStore(store, "INSERT INTO prefs VALUES('Level','int',2)," + rows + ";"); !error.empty())
        return error;
    std::string bytes = ReadBytes(store);
    if (bytes.size() < 3 * 4096) return "the store came out smaller than three pages";
    WriteBytes(store, bytes.substr(0, bytes.size() / 2));
    return {};
}

std::string UnknownSchema(const fs::path& store) {
    sqlite3* db = nullptr;
    sqlite3_open(store.c_str(), &db);
    int result = sqlite3_exec(db,
                              "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT, version INTEGER);"
                              "INSERT INTO prefs VALUES('Level','3',2), ('Money','900',2);",
                              nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return result == SQLITE_OK ? "" : "cannot write the foreign schema";
}

std::string AnotherProgram(const fs::path& store) {
    sqlite3* db = nullptr;
    sqlite3_open(store.c_str(), &db);
    int result = sqlite3_exec(db, "CREATE TABLE contacts(name TEXT, phone TEXT); INSERT INTO contacts VALUES('a','1');",
                              nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return result == SQLITE_OK ? "" : "cannot write the other database";
}

std::string MoneyAsNumber(const fs::path& store) { return SavedGame(store, "500"); }

std::string LevelAsText(const fs::path& store) {
    return MakeStore(store, std::string(kWalMode) + "INSERT INTO prefs VALUES('Level','int','two'), ('Money','string','40');");
}

std::string LevelAsFloat(const fs::path& store) {
    return MakeStore(store, std::string(kWalMode) + "INSERT INTO prefs VALUES('Level','float',2.0), ('Money','string','40');");
}

std::string NoSuchLevel(const fs::path& store) {
    return MakeStore(store, std::string(kWalMode) + "INSERT INTO prefs VALUES('Level','int',9), ('Money','string','40');");
}

std::string MoneyNotANumber(const fs::path& store) { return SavedGame(store, "'12,500'"); }

// The first cutting pad of level 1 half paid, as a save editor might leave it.
std::string PaidNotANumber(const fs::path& store) {
    return MakeStore(store, std::string(kWalMode) +
                                "INSERT INTO prefs VALUES('Level','int',1), ('Level_dt1','int',0),"
                                " ('Money','string','777'), ('currBuildValue_cut1','string','12abc');");
}

std::string AFolder(const fs::path& store) {
    fs::create_directories(store / "inside");
    return {};
}

const Case kCases[] = {
    {"garbage", Garbage, {"is not a usable preference store", "not an SQLite database", "Moved it to"},
     Kept::MovedAside, 0, 1, 200, "200"},
    {"truncated store", Truncated, {"is not a usable preference store", "Moved it to"}, Kept::MovedAside, 0, 1, 200, "200"},
    {"unknown schema", UnknownSchema, {"is not a usable preference store", "columns"}, Kept::MovedAside, 0, 1, 200, "200"},
    {"another program's database", AnotherProgram, {"is not a usable preference store", "no prefs table"},
     Kept::MovedAside, 0, 1, 200, "200"},
    // The unreadable wallet is written afresh; the copy keeps the 500.
    {"value of the wrong kind", MoneyAsNumber, {"skipped the row for key 'Money'", "INTEGER", "kept in"}, Kept::Copied,
     0, 1, 200, "200"},
    {"level of the wrong kind", LevelAsText, {"skipped the row for key 'Level'", "kept in"}, Kept::Copied, 0, 1, 40, "40"},
    // Readable rows of the wrong kind or range: the loading scene writes "Level" over them.
    {"level stored as a float", LevelAsFloat, {"\"Level\" is not stored as a whole number", "kept in"}, Kept::Copied,
     0, 1, 40, "40"},
    {"level that does not exist", NoSuchLevel, {"names level 9", "kept in"}, Kept::Copied, 0, 5, 40, "40"},
    {"money text that does not parse", MoneyNotANumber, {"\"Money\" = \"12,500\"", "not a whole", "kept in"},
     Kept::Copied, 0, 1, 0, "12,500"},
    {"paid amount that does not parse", PaidNotANumber, {"currBuildValue_cut1", "\"12abc\"", "kept in"},
     Kept::Copied, 0, 1, 777, "777"},
    // Progress loads; the program says nothing is saved and ends with 1 because it was not.
    {"read-only folder", [](const fs::path& s) { return SavedGame(s); }, {"can only be read", "nothing will be saved"},
     Kept::InPlace, 1, 1, 777, nullptr, true},
    // No room even for the journal's index: played from what is saved, nothing written.
    {"full disk", [](const fs::path& s) { return SavedGame(s); }, {"the disk is full", "nothing will be saved"},
     Kept::InPlace, 1, 1, 777, nullptr, false, 0},
    {"a folder where the store should be", AFolder, {"is a folder"}, Kept::InPlace, 2, 0, 0, nullptr},
};

bool RunningAsRoot() { return geteuid() == 0; }

// Root ignores file modes; a read-only folder only means something to another user.
void BecomeNobody() {
    if (!RunningAsRoot()) return;
    constexpr gid_t nogroup = 65534;
    constexpr uid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0) _exit(125);
}

void MakeReadOnly(const fs::path& folder) {
    for (const auto& item : fs::directory_iterator(folder))
        fs::permissions(item.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

// Every file of the folder with its bytes (a read-only run must leave all of them as they were).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.is_regular_file()) files[item.path().filename().string()] = ReadBytes(item.path());
    return files;
}

// The files themselves, not their -wal/-shm companions.
std::vector<fs::path> WithoutJournals(std::vector<fs::path> files) {
    std::erase_if(files, [](const fs::path& f) {
        const std::string name = f.filename().string();
        return name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
    });
    return files;
}

TEST(BadSaves, TheProgramSaysWhatIsWrongKeepsEverySavedByteAndPlaysOn) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path saves = folder.path / "saves";
        const fs::path out = folder.path / "out";  // the child writes its state here, as any user
        fs::create_directories(saves);
        fs::create_directories(out);
        fs::permissions(out, fs::perms::all);
        fs::permissions(folder.path, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        const fs::path store = saves / "prefs.sqlite3";
        ASSERT_EQ(c.prepare(store), "");
        const std::string original = fs::is_regular_file(store) ? ReadBytes(store) : std::string();
        if (c.readOnlyFolder) MakeReadOnly(saves);
        const auto before = Snapshot(saves);

        const bool limited = c.fileSizeLimit != RLIM_INFINITY;
        const rlim_t limit = limited ? std::max<rlim_t>(c.fileSizeLimit, original.size()) : RLIM_INFINITY;
        auto setup = [&] {
            if (c.readOnlyFolder) BecomeNobody();
            if (limited) {
                // A full disk: no file may grow past the store's present size.
                signal(SIGXFSZ, SIG_IGN);
                rlimit size{limit, limit};
                setrlimit(RLIMIT_FSIZE, &size);
            }
        };
        const fs::path stateFile = out / "state.json";
        std::vector<std::string> args{"--headless", "--quiet", "--prefs", store.string(), "--seconds", "1",
                                      "--state-json", stateFile.string()};
        fs::path program = SUSHIYA_BINARY;
        if (c.readOnlyFolder && RunningAsRoot()) {
            // The other user runs a copy: it may not be able to enter the checkout.
            std::string error;
            program = PlaceProgramFor(folder.path / "program", error);
            if (program.empty()) {
                std::printf("%s: skipped, %s\n", c.name, error.c_str());
                continue;
            }
            args.insert(args.end(), {"--content", (folder.path / "program" / "content").string()});
        }
        Outcome run = RunProgram(args, out, std::chrono::seconds(60), setup, program);
        if (run.exited && (run.exitCode == 125 || (c.readOnlyFolder && run.exitCode == 127))) {
            std::printf("%s: skipped, cannot run the program as another user (%s)\n", c.name,
                        run.exitCode == 125 ? "no such user" : "it cannot start the program");
            continue;
        }

        EXPECT_TRUE(run.exited) << "ended by a signal: " << run.Describe();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe();
        EXPECT_NE(run.err.find(store.string()), std::string::npos) << "the message names the file:\n" << run.err;
        for (const std::string& gist : c.gist)
            EXPECT_NE(run.err.find(gist), std::string::npos) << "expected \"" << gist << "\" in:\n" << run.err;

        // The player's bytes.
        const auto movedAside = WithoutJournals(Beside(store, ".bad-"));
        const auto copied = WithoutJournals(Beside(store, ".kept-"));
        switch (c.kept) {
        case Kept::InPlace:
            EXPECT_TRUE(movedAside.empty() && copied.empty());
            if (c.readOnlyFolder) {
                EXPECT_EQ(Snapshot(saves), before) << "a run that cannot save changed files";
            }
            if (limited) {
                EXPECT_EQ(ReadBytes(store), original) << "a run that cannot save changed the store";
            }
            break;
        case Kept::MovedAside:
            ASSERT_EQ(movedAside.size(), 1u);
            EXPECT_EQ(ReadBytes(movedAside[0]), original) << "moved aside with other bytes than the player's";
            EXPECT_TRUE(copied.empty());
            break;
        case Kept::Copied:
            ASSERT_EQ(copied.size(), 1u);
            EXPECT_EQ(ReadBytes(copied[0]), original) << "the kept copy differs from the player's file";
            EXPECT_TRUE(movedAside.empty());
            break;
        }

        if (c.level == 0) continue;
        json state = json::parse(ReadBytes(stateFile), nullptr, false);
        ASSERT_FALSE(state.is_discarded()) << "no visible state written: " << run.Describe();
        EXPECT_EQ(state.value("scene", -1), c.level) << "the game does not play on";
        EXPECT_EQ(state.value("level", -1), c.level);
        EXPECT_EQ(state["wallet"].value("money", std::int64_t{-1}), c.money);

        // What could be saved is there for the next start, as the program shows it.
        StoreFile after = ReadStore(store);
        if (c.kept == Kept::InPlace) continue;
        ASSERT_EQ(after.error, "");
        const Row* money = after.Find("Money");
        ASSERT_NE(money, nullptr);
        EXPECT_EQ(money->kind, "string");
        EXPECT_EQ(money->text, c.storedMoney) << "what the next start will find";
    }
}

// A save with much more in it than the level writes at its start: 64 KiB, the game's
// own keys in the last pages of the file (the notes sort first).
std::string LargeSavedGame(const fs::path& file) {
    std::string rows;
    for (int i = 100; i < 700; ++i)
        rows += ", ('0note" + std::to_string(i) + "','string','" + std::string(40, 'x') + "')";
    return MakeStore(file, std::string(kWalMode) +
                               "INSERT INTO prefs VALUES('Level','int',1), ('Level_dt1','int',0),"
                               " ('Money','string','777')" + rows + ";");
}

// A limit on file size stands in for a full disk: no file may grow past `limit` bytes.
std::function<void()> DiskRoom(rlim_t limit) {
    return [limit] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
    };
}

// Room for the journal's index and a few pages of journal, no more: the journal fills
// within a second of play, and each time it does, a checkpoint lets it start over in
// the room it has, so the whole session is saved.
TEST(BadSaves, ASessionWithRoomForOnlyAShortJournalSavesEverything) {
    TempFolder folder;
    const fs::path store = folder.path / "prefs.sqlite3";
    ASSERT_EQ(SavedGame(store), "");
    Outcome cramped = RunProgram({"--headless", "--autoplay", "--quiet", "--prefs", store.string(), "--seconds", "30",
                                  "--state-json", (folder.path / "state.json").string()},
                                 folder.path, std::chrono::seconds(120), DiskRoom(36 * 1024));
    EXPECT_TRUE(cramped.exited && cramped.exitCode == 0) << cramped.Describe();
    EXPECT_EQ(cramped.err.find("cannot save"), std::string::npos) << cramped.err;
    StoreFile saved = ReadStore(store);
    ASSERT_EQ(saved.error, "");
    EXPECT_TRUE(saved.Has("1关玩家堆叠")) << "the level's first-run keys were not saved";
    // The file holds what the game showed at its end.
    json state = json::parse(ReadBytes(folder.path / "state.json"), nullptr, false);
    ASSERT_FALSE(state.is_discarded());
    const Row* money = saved.Find("Money");
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->text, std::to_string(state["wallet"].value("money", std::int64_t{-1})));
}

// A disk that fills up during play and then frees up: the store opens, commits start
// failing, what was saved before stays readable, and the next run with room saves again.
TEST(BadSaves, ADiskThatFillsDuringPlayLosesNothingAndTheNextRunSavesAgain) {
    TempFolder folder;
    const fs::path store = folder.path / "prefs.sqlite3";
    ASSERT_EQ(LargeSavedGame(store), "");
    std::vector<std::string> startProblems;
    const Observation start = Observe(ReadStore(store), startProblems);
    ASSERT_TRUE(startProblems.empty()) << Lines(startProblems);
    // No file may grow past 16 KiB less than the store: the journal fills, and a checkpoint
    // cannot copy the pages that lie past the limit back, so from then on nothing fits.
    const rlim_t limit = static_cast<rlim_t>(fs::file_size(store)) - 16 * 1024;
    ASSERT_GE(limit, rlim_t{36 * 1024}) << "the journal's index would not fit";
    auto filling = [limit] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
    };
    Outcome cramped = RunProgram({"--headless", "--autoplay", "--quiet", "--prefs", store.string(), "--seconds", "30"},
                                 folder.path, std::chrono::seconds(120), filling);
    EXPECT_TRUE(cramped.exited && cramped.exitCode == 1) << cramped.Describe();
    EXPECT_NE(cramped.err.find("cannot save"), std::string::npos) << cramped.err;
    EXPECT_NE(cramped.err.find("could not be saved"), std::string::npos) << "the exit must say what was not saved";
    // Commits that fitted before the disk filled are kept; none may have lost what was saved.
    std::vector<std::string> problems;
    StoreFile kept = ReadStore(store);
    ASSERT_EQ(kept.error, "");
    const Observation cramps = Observe(kept, problems);
    ASSERT_TRUE(problems.empty()) << Lines(problems);
    auto lost = Regressions(start, cramps);
    EXPECT_TRUE(lost.empty()) << Lines(lost);

    Outcome roomy = RunProgram({"--headless", "--autoplay", "--quiet", "--prefs", store.string(), "--seconds", "30"},
                               folder.path, std::chrono::seconds(120));
    EXPECT_TRUE(roomy.exited && roomy.exitCode == 0) << roomy.Describe();
    EXPECT_EQ(roomy.err.find("cannot save"), std::string::npos) << roomy.err;
    StoreFile roomyStore = ReadStore(store);
    ASSERT_EQ(roomyStore.error, "");
    lost = Regressions(cramps, Observe(roomyStore, problems));
    EXPECT_TRUE(lost.empty() && problems.empty()) << Lines(lost) << Lines(problems);
    EXPECT_TRUE(roomyStore.Has("1关玩家堆叠")) << "the level's first-run keys reach the file once there is room";
}

}  // namespace
