/*
 * Exercises the preference store from two sides: through its typed getters and setters, and
 * through a separate SQLite connection that reads the rows it leaves on disk. The fixture gives a
 * test its own temporary folder. Tests set or delete keys, then commit or close the store before
 * checking the file, and often reopen it to see what survived. Later tests plant files that are
 * foreign, damaged, empty or partly unreadable before opening, and check the messages, the file
 * kept aside and the store that results.
 */
#include "engine/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <variant>

#include "PrefsTestHelpers.h"

namespace {

using engine::PreferenceStore;
using namespace prefs_test;
using Value = std::variant<std::int32_t, float, std::string>;

class PreferenceStoreTest : public ::testing::Test {
protected:
    // Takes the messages straight after opening, so a list passed in is replaced by what this open
    // reported. A failed open records a test failure and returns null.
    std::unique_ptr<PreferenceStore> OpenStore(std::vector<std::string>* messages = nullptr) {
        std::string error;
        auto store = PreferenceStore::Open(file, error);
        EXPECT_NE(store, nullptr) << error;
        if (store != nullptr && messages != nullptr) *messages = store->TakeMessages();
        return store;
    }

    // Must stay declared before `file`, whose initializer reads folder.path; members are
    // initialized in declaration order.
    TempFolder folder;
    fs::path file = folder.path / "saves" / "prefs.sqlite3";  // the folder is created by Open
};

void Set(PreferenceStore& store, const std::string& key, const Value& value) {
    // get_if gives a pointer just for the alternative held, so one of the three setters runs.
    if (auto* integer = std::get_if<std::int32_t>(&value)) store.SetInt(key, *integer);
    if (auto* real = std::get_if<float>(&value)) store.SetFloat(key, *real);
    if (auto* text = std::get_if<std::string>(&value)) store.SetString(key, *text);
}

// Reads `key` through all three getters; exactly the matching one may see it.
void ExpectReads(const PreferenceStore& store, const std::string& key, const Value& value) {
    SCOPED_TRACE("key " + key);
    EXPECT_TRUE(store.HasKey(key));
    const auto* integer = std::get_if<std::int32_t>(&value);
    const auto* real = std::get_if<float>(&value);
    const auto* text = std::get_if<std::string>(&value);
    // A getter of another kind is expected to return its default: 0, 0.0f or an empty string.
    EXPECT_EQ(store.GetInt(key), integer != nullptr ? *integer : 0);
    if (real != nullptr && std::isinf(*real)) {
        EXPECT_EQ(store.GetFloat(key), *real);
    } else {
        // Compares bits because -0.0f == 0.0f is true: minus zero is 0x80000000 and zero is 0, so
        // a lost sign would pass a plain comparison.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat(key)),
                  std::bit_cast<std::uint32_t>(real != nullptr ? *real : 0.0f));
    }
    EXPECT_EQ(store.GetString(key), text != nullptr ? *text : std::string());
}

// One key with its value and the form its row must take. Keys must be distinct, since the cases
// are written together into one store and counted as rows afterwards.
struct StoredCase {
    std::string key;
    Value value;
    const char* kind;         // as written in the kind column
    const char* sqliteType;   // typeof(value) in the file
};

const std::vector<StoredCase>& StoredCases() {
    // The limits of int32, the smallest denormal and infinity probe the number ranges. Strings
    // with an embedded NUL are given an explicit length, 10 for "nul", the NUL and "inside",
    // because construction from a plain literal would stop at the NUL.
    static const std::vector<StoredCase> cases = {
        {"Level", std::int32_t{2}, "int", "integer"},
        {"Level_dt2", std::int32_t{0}, "int", "integer"},
        {"lowest", std::numeric_limits<std::int32_t>::min(), "int", "integer"},
        {"highest", std::numeric_limits<std::int32_t>::max(), "int", "integer"},
        {"camrot", -15.0f, "float", "real"},
        {"offsetz", 0.1f, "float", "real"},
        {"tiny", std::numeric_limits<float>::denorm_min(), "float", "real"},
        {"minus zero", -0.0f, "float", "real"},
        {"far", std::numeric_limits<float>::infinity(), "float", "real"},
        {"2关3厨师做菜速度", 2.5f, "float", "real"},
        {"2关", std::int32_t{7}, "int", "integer"},
        {"Money", std::string("123"), "string", "text"},  // must not turn into a number
        {"decimal text", std::string("1.5"), "string", "text"},
        {"empty text", std::string(), "string", "text"},
        {"名字", std::string("寿司屋 🍣"), "string", "text"},
        {std::string("nul\0inside", 10), std::string("a\0b", 3), "string", "text"},
    };
    return cases;
}

TEST_F(PreferenceStoreTest, ValuesRoundTripAcrossReopenAndKeepTheirKindInTheFile) {
    {
        auto store = OpenStore();
        // Sets everything before reading anything, so a key that disturbed another, such as "2关"
        // and the longer key starting with it, would show.
        for (const auto& item : StoredCases()) Set(*store, item.key, item.value);
        for (const auto& item : StoredCases()) ExpectReads(*store, item.key, item.value);
        EXPECT_TRUE(store->Commit());
    }
    std::vector<std::string> messages;
    auto store = OpenStore(&messages);
    // No message on reopening means no stored row was reported as unreadable.
    EXPECT_TRUE(messages.empty()) << Joined(messages);
    for (const auto& item : StoredCases()) ExpectReads(*store, item.key, item.value);

    // Keys are fetched as hex so that non-ASCII bytes and the embedded NUL compare exactly;
    // "Level" comes back as 4C6576656C.
    auto rows = Query(file, "SELECT hex(key), kind, typeof(value) FROM prefs");
    ASSERT_EQ(rows.size(), StoredCases().size());
    for (const auto& item : StoredCases()) {
        SCOPED_TRACE("key " + item.key);
        std::string hexKey;
        // The unsigned char keeps bytes above 127 from becoming negative indexes. 'L' is 0x4C: the
        // high half gives '4', the low half 'C'.
        for (unsigned char c : item.key) {
            static const char* digits = "0123456789ABCDEF";
            hexKey += digits[c >> 4];
            hexKey += digits[c & 15];
        }
        std::vector<std::string> expected = {hexKey, item.kind, item.sqliteType};
        // The query has no ORDER BY, so each row is searched for. With the equal row count checked
        // above and distinct keys, this leaves no room for extra rows.
        EXPECT_NE(std::find(rows.begin(), rows.end(), expected), rows.end());
    }
}

TEST_F(PreferenceStoreTest, MissingKeysAndKeysOfAnotherKindReadAsMissing) {
    // The same expectations run against both kinds of store, so the in-memory one can stand in for
    // a file in other tests.
    for (bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "in memory" : "file");
        auto store = inMemory ? PreferenceStore::InMemory() : OpenStore();
        EXPECT_FALSE(store->HasKey("Level"));
        EXPECT_EQ(store->GetInt("Level"), 0);
        EXPECT_EQ(store->GetFloat("camrot"), 0.0f);
        EXPECT_EQ(store->GetString("Money"), "");

        // Each set replaces the key's kind; the other getters then see nothing.
        for (const Value& value : {Value{std::int32_t{5}}, Value{4.5f}, Value{std::string("5")}}) {
            Set(*store, "shared", value);
            ExpectReads(*store, "shared", value);
        }
        store->DeleteKey("shared");
        EXPECT_FALSE(store->HasKey("shared"));
        EXPECT_EQ(store->GetString("shared"), "");
        // The commit must not bring the deleted key back, and it must succeed for a store without
        // a file too.
        EXPECT_TRUE(store->Commit());
        EXPECT_FALSE(store->HasKey("shared"));
    }
}

TEST_F(PreferenceStoreTest, DeletesReachTheFile) {
    {
        auto store = OpenStore();
        for (const char* key : {"a", "b", "c"}) store->SetInt(key, 1);
        // Puts a, b and c in the file first, so the deletes below have stored rows to remove and
        // not just pending sets.
        ASSERT_TRUE(store->Commit());
        store->DeleteKey("b");
        store->SetInt("c", 2);
        // The file still holds c = 1 here. Merely cancelling the pending set to 2 would leave that
        // old row behind, so the delete itself has to reach the file.
        store->DeleteKey("c");  // set and removed in the same frame
        store->SetInt("d", 3);
        // Deleting an unknown key must not make the commit fail.
        store->DeleteKey("never there");
        ASSERT_TRUE(store->Commit());
    }
    EXPECT_EQ(Query(file, "SELECT key, value FROM prefs ORDER BY key"),
              (std::vector<std::vector<std::string>>{{"a", "1"}, {"d", "3"}}));
    {
        auto store = OpenStore();
        // There is no Commit after this: the query below finds an empty table only if closing the
        // store writes its pending changes.
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("a"));
    }
    EXPECT_TRUE(Query(file, "SELECT key FROM prefs").empty());
}

// Counts the transactions in a WAL file: frames whose header carries the
// database size are the last frame of a commit.
int CommitsInJournal(const fs::path& journal) {
    std::string bytes = ReadBytes(journal);
    // A WAL file starts with a 32-byte header; a shorter file, such as one just emptied, holds no
    // commits.
    if (bytes.size() < 32) return 0;
    // Reads a big-endian 32-bit number: bytes 00 00 10 00 give 4096. The unsigned char casts
    // prevent sign extension from corrupting the higher bits.
    auto word = [&](std::size_t offset) {
        return (std::uint32_t(static_cast<unsigned char>(bytes[offset])) << 24) |
               (std::uint32_t(static_cast<unsigned char>(bytes[offset + 1])) << 16) |
               (std::uint32_t(static_cast<unsigned char>(bytes[offset + 2])) << 8) |
               std::uint32_t(static_cast<unsigned char>(bytes[offset + 3]));
    };
    std::uint32_t pageSize = word(8);
    int commits = 0;
    // Each frame is a 24-byte header followed by one page. With 4096-byte pages, frames start at
    // 32, 4152, 8272 and so on; a frame cut short at the end is not counted.
    for (std::size_t frame = 32; frame + 24 + pageSize <= bytes.size(); frame += 24 + pageSize) {
        // Frames repeat the two salts of the file header. Frames left from before the journal was
        // restarted carry older salts and must not be counted.
        bool sameSalt = word(frame + 8) == word(16) && word(frame + 12) == word(20);
        if (sameSalt && word(frame + 4) != 0) ++commits;
    }
    return commits;
}

TEST_F(PreferenceStoreTest, DeleteAllAndTheSetsAfterItAreOneTransaction) {
    auto store = OpenStore();
    // About 8000 bytes of values make the table span several pages at SQLite's default page size,
    // so the wipe below is not a one-page change.
    for (int i = 0; i < 200; ++i) store->SetString("key" + std::to_string(i), std::string(40, 'x'));
    store->SetInt("Level", 1);
    ASSERT_TRUE(store->Commit());
    ASSERT_TRUE(store->Checkpoint());
    // The journal must be empty here, or the commit above would be counted along with the one
    // under test.
    ASSERT_EQ(fs::file_size(Sibling(file, "-wal")), 0u);

    // Starting a new game: wipe everything and write Level.
    store->DeleteAll();
    store->SetInt("Level", 2);
    // key7 was among the wiped keys, so it must end with the new value: the set comes after the
    // delete and has to win.
    store->SetString("key7", "kept");
    ASSERT_TRUE(store->Commit());

    // Counted while the store is open, because SQLite normally checkpoints and removes the journal
    // when the last connection closes. A wipe committed apart from the sets would give 2.
    EXPECT_EQ(CommitsInJournal(Sibling(file, "-wal")), 1);
    EXPECT_EQ(Query(file, "SELECT key, kind, value FROM prefs ORDER BY key"),
              (std::vector<std::vector<std::string>>{{"Level", "int", "2"}, {"key7", "string", "kept"}}));
    store.reset();
    store = OpenStore();
    EXPECT_EQ(store->GetInt("Level"), 2);
    EXPECT_FALSE(store->HasKey("key8"));
}

TEST_F(PreferenceStoreTest, AFrameOfManyMixedWritesReachesTheFileAsMemoryHasIt) {
    // Enough keys in one frame for several full batches and a remainder, existing keys
    // changing kind, deletes among the sets; the file must end as memory reads.
    std::map<std::string, std::vector<std::string>> expected;
    auto store = OpenStore();
    for (int i = 0; i < 37; ++i) {
        store->SetInt("k" + std::to_string(i), i);
        expected["k" + std::to_string(i)] = {"int", std::to_string(i)};
    }
    ASSERT_TRUE(store->Commit());
    // Keys k0 to k36 already exist as ints and k37 to k44 are new, so the frame mixes updates with
    // inserts.
    for (int i = 0; i < 45; ++i) {
        const std::string key = "k" + std::to_string(i);
        // Deletes 4, 13, 22, 31 and 40. The last was never stored, so this also covers a delete
        // with no row. Of 45 keys, 40 remain.
        if (i % 9 == 4) {
            store->DeleteKey(key);
            expected.erase(key);
        } else if (i % 3 == 0) {
            store->SetString(key, "s" + std::to_string(i));
            expected[key] = {"string", "s" + std::to_string(i)};
        } else if (i % 3 == 1) {
            store->SetFloat(key, 0.5f + static_cast<float>(i));
            // Halves are exact in binary, so the text SQLite returns is predictable: i = 1 is
            // stored as 1.5.
            expected[key] = {"float", std::to_string(i) + ".5"};
        } else {
            store->SetInt(key, -i);
            expected[key] = {"int", std::to_string(-i)};
        }
    }
    ASSERT_TRUE(store->Commit());
    std::vector<std::vector<std::string>> rows;
    for (const auto& [key, row] : expected) rows.push_back({key, row[0], row[1]});
    std::sort(rows.begin(), rows.end());
    auto inFile = Query(file, "SELECT key, kind, value FROM prefs");
    // The query promises no order, so both sides are sorted before comparing.
    std::sort(inFile.begin(), inFile.end());
    EXPECT_EQ(inFile, rows);
}

TEST_F(PreferenceStoreTest, NaNIsRefusedAndTheOldValueStays) {
    auto store = OpenStore();
    store->SetFloat("posx", 3.0f);
    store->SetFloat("posx", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(store->GetFloat("posx"), 3.0f);
    // The refusal is reported as a message, since SetFloat's result is not checked here.
    EXPECT_TRUE(AnyContains(store->TakeMessages(), "NaN"));
    // A NaN reaching SQLite would become NULL and fail every later commit.
    EXPECT_TRUE(store->Commit());
    store->SetInt("after", 1);
    EXPECT_TRUE(store->Commit());
}

// ---- files that are not a store ----

std::string MakeDatabase(const fs::path& file, const std::string& sql) {
    // Returns the first error text, or an empty string when all statements ran. Query creates a
    // missing file but not its folder, so the folder must exist.
    auto rows = Query(file, sql);
    for (const auto& row : rows) {
        if (!row.empty() && row[0].rfind("error:", 0) == 0) return row[0];
    }
    return {};
}

// `make` plants the file, and perhaps a journal beside it, at the path given; `reason` must then
// appear in the single message Open leaves.
struct BadFileCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;  // part of the message
};

// The table layout Open accepts. `value` has no declared type, so SQLite converts nothing on
// insert: '500' stays text and 5 stays an integer.
const char* Schema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK(kind IN ('int','float','string')), "
    "value NOT NULL);";

std::vector<BadFileCase> BadFileCases() {
    return {
        {"garbage",
         [](const fs::path& file) {
             std::string bytes;
             // The first byte is 0 and the next 138, so the file cannot begin with SQLite's
             // "SQLite format 3" header.
             for (int i = 0; i < 9000; ++i) bytes += static_cast<char>((i * 7919) % 251);
             WriteBytes(file, bytes);
             WriteBytes(Sibling(file, "-wal"), "leftover journal bytes");
         },
         "not an SQLite database"},
        {"truncated store",
         [](const fs::path& file) {
             std::string error;
             {
                 auto store = PreferenceStore::Open(file, error);
                 for (int i = 0; i < 500; ++i) store->SetString("key" + std::to_string(i), std::string(60, 'v'));
             }
             // Read after the inner block has closed the store, so the rows are in the main file.
             // Half of it keeps a valid header but lacks pages the header counts on.
             std::string bytes = ReadBytes(file);
             WriteBytes(file, bytes.substr(0, bytes.size() / 2));
         },
         "damaged"},
        {"table with other columns",
         [](const fs::path& file) {
             MakeDatabase(file, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value); INSERT INTO prefs VALUES('Level', 3);");
         },
         "columns (key TEXT PRIMARY KEY, value)"},
        {"prefs is a view",
         [](const fs::path& file) {
             // The view offers the right column names, so checking columns alone would accept it.
             MakeDatabase(file, "CREATE VIEW prefs AS SELECT 'Level' AS key, 'int' AS kind, 1 AS value;");
         },
         "is a view"},
        {"another program's database",
         [](const fs::path& file) { MakeDatabase(file, "CREATE TABLE notes(text); INSERT INTO notes VALUES('hi');"); },
         "no prefs table"},
        {"wiped save",
         [](const fs::path& file) {
             // A valid database whose table was dropped must be kept aside, not quietly treated as
             // new.
             MakeDatabase(file, std::string(Schema) + "INSERT INTO prefs VALUES('Level','int',4); DROP TABLE prefs;");
         },
         "no prefs table"},
        {"empty file with a journal",
         [](const fs::path& file) {
             WriteBytes(file, "");
             // The journal makes the difference: an empty file without one is used in place, as a
             // later test checks.
             WriteBytes(Sibling(file, "-wal"), std::string(5000, 'j'));
         },
         "journal"},
    };
}

TEST_F(PreferenceStoreTest, FileThatIsNotAStoreIsMovedAsideAndAFreshStoreStarts) {
    for (const auto& item : BadFileCases()) {
        SCOPED_TRACE(item.name);
        // A folder for each case keeps MovedAside from finding files of an earlier case.
        TempFolder caseFolder;
        fs::path bad = caseFolder.path / "prefs.sqlite3";
        item.make(bad);
        // The bytes must be captured before Open, which moves the file and puts a new one at the
        // same path.
        std::string original = ReadBytes(bad);
        std::optional<std::string> originalJournal;
        if (fs::exists(Sibling(bad, "-wal"))) originalJournal = ReadBytes(Sibling(bad, "-wal"));

        std::string error;
        auto store = PreferenceStore::Open(bad, error);
        ASSERT_NE(store, nullptr) << error;
        auto messages = store->TakeMessages();
        ASSERT_EQ(messages.size(), 1u) << Joined(messages);
        EXPECT_NE(messages[0].find(bad.string()), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(item.reason), std::string::npos) << messages[0];

        // The original bytes are kept under the name the message gives.
        auto moved = MovedAside(bad);
        // A journal moved along also matches the ".bad-" prefix, so the side files are filtered
        // out to find the main file.
        auto movedMain = std::find_if(moved.begin(), moved.end(), [](const fs::path& path) {
            std::string name = path.filename().string();
            return name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos;
        });
        ASSERT_NE(movedMain, moved.end());
        EXPECT_NE(messages[0].find(movedMain->string()), std::string::npos) << messages[0];
        EXPECT_EQ(ReadBytes(*movedMain), original);
        if (originalJournal) {
            // The journal must keep its suffix on the new main name, because SQLite pairs the two
            // by name.
            EXPECT_EQ(ReadBytes(Sibling(*movedMain, "-wal")), *originalJournal);
        }

        // The fresh store is empty and saves.
        EXPECT_FALSE(store->HasKey("Level"));
        store->SetInt("Level", 1);
        EXPECT_TRUE(store->Commit());
        store.reset();
        store = PreferenceStore::Open(bad, error);
        ASSERT_NE(store, nullptr) << error;
        // A quiet second open shows that the fresh file is accepted as a store and not moved aside
        // again.
        EXPECT_TRUE(store->TakeMessages().empty());
        EXPECT_EQ(store->GetInt("Level"), 1);
    }
}

TEST_F(PreferenceStoreTest, EmptyFileIsUsedWithAWarningThatItHoldsNoProgress) {
    // The file is planted before Open has run, so its folder has to be made here.
    fs::create_directories(file.parent_path());
    WriteBytes(file, "");
    std::vector<std::string> messages;
    auto store = OpenStore(&messages);
    ASSERT_EQ(messages.size(), 1u) << Joined(messages);
    EXPECT_NE(messages[0].find(file.string()), std::string::npos);
    EXPECT_NE(messages[0].find("empty"), std::string::npos);
    EXPECT_TRUE(MovedAside(file).empty());
    store->SetInt("Level", 1);
    // Closing without a Commit must save Level; the next open then finds a real store and gives no
    // warning.
    store.reset();
    store = OpenStore(&messages);
    EXPECT_TRUE(messages.empty()) << Joined(messages);
    EXPECT_EQ(store->GetInt("Level"), 1);
}

TEST_F(PreferenceStoreTest, UnreadableRowsAreSkippedWithAMessageAndLeftInTheFile) {
    fs::create_directories(file.parent_path());
    ASSERT_EQ(MakeDatabase(file, std::string(Schema) +
                                     "INSERT INTO prefs VALUES('Level','int',3), ('Money','string','500'),"
                                     " ('int as text','int','abc'), ('float as integer','float',5),"
                                     " ('too big','int',5000000000), ('huge float','float',1e300),"
                                     " ('string as blob','string',x'00ff');"
                                     "PRAGMA ignore_check_constraints=1;"
                                     "INSERT INTO prefs VALUES('unknown kind','bool',1);"),
              "");
    std::vector<std::string> messages;
    {
        auto store = OpenStore(&messages);
        EXPECT_EQ(store->GetInt("Level"), 3);
        EXPECT_EQ(store->GetString("Money"), "500");
        EXPECT_EQ(messages.size(), 6u) << Joined(messages);
        for (const char* key : {"int as text", "float as integer", "too big", "huge float", "string as blob",
                                "unknown kind"}) {
            SCOPED_TRACE(key);
            EXPECT_FALSE(store->HasKey(key));
            EXPECT_EQ(store->GetInt(key), 0);
            EXPECT_TRUE(AnyContains(messages, std::string("'") + key + "'"));
        }
        EXPECT_TRUE(AnyContains(messages, file.string()));
        EXPECT_TRUE(MovedAside(file).empty());
        store->SetInt("Level", 4);
        store->DeleteKey("too big");  // the game may still remove such a key
    }
    // Eight rows less the deleted one. Level was updated in place, and the five other unreadable
    // rows were left alone.
    EXPECT_EQ(Query(file, "SELECT count(*) FROM prefs")[0][0], "7");
    EXPECT_EQ(Query(file, "SELECT count(*) FROM prefs WHERE key = 'too big'")[0][0], "0");
    EXPECT_EQ(Query(file, "SELECT value FROM prefs WHERE key = 'Level'")[0][0], "4");
}

TEST_F(PreferenceStoreTest, OpenFailsWithAClearErrorWhenThePathIsAFolder) {
    // Creates a folder at the very path of the store file. Open must return null with an error
    // here, unlike for a bad file, where it starts afresh.
    fs::create_directories(file);
    std::string error;
    EXPECT_EQ(PreferenceStore::Open(file, error), nullptr);
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
}

}  // namespace
