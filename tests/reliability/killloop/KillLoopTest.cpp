// Crash safety: the built-in player plays on one store while the harness kills
// the program with SIGKILL at random moments and starts it again, as a phone
// does to a game in the background. After every kill the store must open,
// hold only values that parse, have lost nothing it had committed before, and
// the restarted game must show what the store says.
//
// The invariant. Within one level (the store is wiped when the next level
// starts), money only moves between the wallet and things bought:
//
//   taken in = Money + every amount paid into pads + the price of every
//              upgrade or hire step bought
//
// Earning raises it; paying a pad or buying a step moves money from one term
// to another in the same frame, so it stays. A kill may lose the frame under
// way, but each observation here reads what the program had committed, and a
// later commit only adds to it: "taken in" never goes down from one
// observation to the next. So do the paid amount of every pad and every
// progress counter (tables and stations unlocked, shelves bought, workers
// hired, upgrade steps, the arrival lift). A debit committed without its pad
// credit, or a restart that rebuilds a pad as unpaid, breaks it.
//
// SUSHIYA_KILLS (default 5) sets the number of kills; SUSHIYA_KILL_MAX_SECONDS
// (default 4) the longest run between kills; SUSHIYA_KILL_SEED the random
// moments; SUSHIYA_KILL_LEVELS=2 plays on to level 2 halfway and kills there.
// Restarts cost the built-in player its plan, so kills alone rarely finish a
// level. See docs/reliability.md for the full run. The invariant's code is in
// reliability/Progress.h.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <random>
#include <set>
#include <sstream>

#include "reliability/Harness.h"
#include "reliability/Progress.h"

namespace {

using namespace reliability;
using nlohmann::json;

double EnvNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= 0)) {
        ADD_FAILURE() << name << "=\"" << text << "\" is not a non-negative number; using " << fallback;
        return fallback;
    }
    return value;
}

// A pad as the restarted game showed it.
struct KnownPad {
    std::string kind;
    std::int64_t price = 0;
};

int TrailingNumber(const std::string& text) {
    std::size_t i = text.size();
    while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') --i;
    return i == text.size() ? -1 : std::stoi(text.substr(i));
}

std::int64_t IntOr(const StoreFile& store, const std::string& key, std::int64_t fallback) {
    const Row* row = store.Find(key);
    return row != nullptr && row->sqliteType == SQLITE_INTEGER ? row->integer : fallback;
}

// Does the visible state of the restarted game agree with its store, and does it show
// everything that pads seen earlier have paid for?
std::vector<std::string> Mismatches(const json& state, const StoreFile& store, const Observation& o,
                                    const std::map<std::string, KnownPad>& known) {
    std::vector<std::string> found;
    auto say = [&](const std::string& what) { found.push_back(what); };
    if (state.value("level", 0) != o.level || state.value("scene", 0) != o.level) {
        say("the game shows level " + std::to_string(state.value("level", 0)) + " in scene " +
            std::to_string(state.value("scene", 0)) + "; the store says level " + std::to_string(o.level));
        return found;
    }
    if (state["wallet"].value("money", std::int64_t{-1}) != o.money)
        say("the wallet shows " + state["wallet"]["money"].dump() + "; the store holds " + std::to_string(o.money));
    const std::string L = std::to_string(o.level);
    std::map<std::string, const json*> stations;
    for (const json& s : state["stations"]) {
        const std::string name = s.value("savestr", "");
        stations[name] = &s;
        if (!o.paid.count(name)) say("station " + name + " stands but its pad was never paid");
        const std::int64_t shelves = IntOr(store, "currUnlockIdx_" + name, 0) + 1;
        if (static_cast<std::int64_t>(s["inputs"].size()) != shelves)
            say("station " + name + " has " + std::to_string(s["inputs"].size()) + " input shelves; the store has " +
                std::to_string(shelves) + " bought");
        for (std::size_t i = 0; i < s["inputs"].size(); ++i) {
            const std::string key = name + "need" + std::to_string(i);
            if (s["inputs"][i].value("count", -1) != IntOr(store, key, -1))
                say("shelf " + key + " shows " + s["inputs"][i]["count"].dump() + " items; the store holds " +
                    std::to_string(IntOr(store, key, -1)));
        }
        const std::string outKey = name + "out" + std::to_string(shelves - 1);
        if (s.contains("output") && s["output"].value("count", -1) != IntOr(store, outKey, -1))
            say("shelf " + outKey + " shows " + s["output"]["count"].dump() + " items; the store holds " +
                std::to_string(IntOr(store, outKey, -1)));
    }
    // The table manager opens the tables whose desk key says so, all of them, but only once
    // a chef place is bought; before that none is open whatever the keys say.
    std::set<int> openTables;
    for (const json& t : state["tables"])
        if (t.value("state", "") == "open") openTables.insert(t.value("index", -1));
    for (const json& t : state["tables"]) {
        const int index = t.value("index", -1);
        const bool open = openTables.count(index) > 0;
        const bool saved = IntOr(store, "desk" + L + std::to_string(index), 0) == 1;
        if (open ? !saved : saved && !openTables.empty())
            say("table " + std::to_string(index) + " is " + t.value("state", "") + "; the store's desk" + L +
                std::to_string(index) + " says otherwise");
        if (t.value("saved_open", !saved) != saved)
            say("table " + std::to_string(index) + " shows saved_open " + t["saved_open"].dump() +
                "; the store's desk key says otherwise");
    }
    for (const json& p : state["pads"]) {
        const std::string name = p.value("savestr", "");
        auto paid = o.paid.find(name);
        const std::int64_t stored = paid == o.paid.end() ? 0 : paid->second;
        if (p.value("paid", std::int64_t{-1}) != stored)
            say("pad " + name + " shows " + p["paid"].dump() + " paid; the store holds " + std::to_string(stored));
        if (stored >= p.value("price", std::int64_t{0}) && p.value("price", std::int64_t{0}) > 0)
            say("pad " + name + " is paid in full but still offered");
    }
    for (const auto& [name, pad] : known) {
        auto paid = o.paid.find(name);
        if (paid == o.paid.end()) continue;
        if (paid->second > pad.price)
            say("pad " + name + " holds " + std::to_string(paid->second) + ", more than its price " +
                std::to_string(pad.price));
        if (paid->second < pad.price) continue;
        if (pad.kind == "station" && !stations.count(name)) say("pad " + name + " is paid but its station is missing");
        if (pad.kind == "table" && !openTables.count(TrailingNumber(name)))
            say("pad " + name + " is paid but its table is not open");
        if (pad.kind == "shelf") {
            const std::size_t mark = name.find("_caijia_");
            auto s = stations.find(name.substr(0, mark));
            const int k = TrailingNumber(name);
            if (mark == std::string::npos || s == stations.end() ||
                static_cast<int>((*s->second)["inputs"].size()) < k + 2)
                say("pad " + name + " is paid but its shelf is missing");
        }
    }
    return found;
}

TEST(KillLoop, EveryKillLeavesAStoreThatOpensHasLostNothingCommittedAndRestoresTheGame) {
    const int kills = static_cast<int>(EnvNumber("SUSHIYA_KILLS", 5));
    const double maxSeconds = std::max(EnvNumber("SUSHIYA_KILL_MAX_SECONDS", 4.0), 0.05);
    const auto seed = static_cast<std::uint64_t>(EnvNumber("SUSHIYA_KILL_SEED", 20240611));
    // SUSHIYA_KILL_LEVELS=2: the second half of the kills lands in level 2.
    const int levels = static_cast<int>(EnvNumber("SUSHIYA_KILL_LEVELS", 1));
    const int levelTwoFrom = levels >= 2 ? kills / 2 : -1;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> delay(0.01, maxSeconds);
    std::printf("kill loop: %d kills, up to %.2f s apart, seed %llu\n", kills, maxSeconds,
                static_cast<unsigned long long>(seed));

    TempFolder folder;
    const fs::path store = folder.path / "prefs.sqlite3";
    const std::string storeArg = store.string(), stateArg = (folder.path / "state.json").string();

    Observation last;
    bool haveLast = false;
    std::map<std::string, KnownPad> known;  // pads seen in this level
    std::map<int, int> killsByLevel;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1) + " of " + std::to_string(kills));
        if (kill == levelTwoFrom) {
            // Play on without kills until level 2 has started, then kill there.
            Outcome reach = RunProgram({"--headless", "--autoplay", "--quiet", "--prefs", storeArg, "--until-level", "2"},
                                       folder.path, std::chrono::seconds(900));
            ASSERT_TRUE(reach.exited && reach.exitCode == 0) << "reaching level 2: " << reach.Describe();
        }
        std::vector<std::string> args{"--headless", "--autoplay", "--quiet", "--prefs", storeArg,
                                      "--seed",     std::to_string(kill + 1)};
        if (kill == 0) args.push_back("--new");
        const double after = delay(random);
        {
            Child child(args, folder.path);
            ASSERT_TRUE(child.Started());
            std::this_thread::sleep_for(std::chrono::duration<double>(after));
            if (child.Ended()) FAIL() << "the program ended by itself before its kill: " << child.Kill().Describe();
            child.Kill();
        }

        // The store as the kill left it.
        StoreFile killed = ReadStore(store);
        ASSERT_EQ(killed.error, "") << "after a kill " << after << " s into the run";
        std::vector<std::string> problems;
        Observation now = Observe(killed, problems);
        ASSERT_TRUE(problems.empty()) << "after a kill " << after << " s into the run:\n" << Lines(problems);
        if (haveLast) {
            auto back = Regressions(last, now);
            ASSERT_TRUE(back.empty()) << "after a kill " << after << " s into the run:\n" << Lines(back);
        }
        if (!haveLast || now.level != last.level) known.clear();
        ++killsByLevel[now.level];

        // A short run on it: the game comes back as the store says, and opening lost nothing.
        Outcome restored = RunProgram({"--headless", "--quiet", "--prefs", storeArg, "--seconds", "0.5", "--state-json",
                                stateArg},
                               folder.path, std::chrono::seconds(60));
        ASSERT_TRUE(restored.exited && restored.exitCode == 0) << restored.Describe();
        EXPECT_EQ(restored.err.find("sushiya prefs"), std::string::npos)
            << "a killed store must open without complaint:\n" << restored.err;
        EXPECT_TRUE(Beside(store, ".bad-").empty()) << "a killed store was taken for a damaged one";
        StoreFile reopened = ReadStore(store);
        ASSERT_EQ(reopened.error, "");
        Observation again = Observe(reopened, problems);
        ASSERT_TRUE(problems.empty()) << "after the restart:\n" << Lines(problems);
        auto back = Regressions(now, again);
        ASSERT_TRUE(back.empty()) << "the restart lost progress:\n" << Lines(back);
        json state = json::parse(ReadBytes(stateArg), nullptr, false);
        ASSERT_FALSE(state.is_discarded()) << "--state-json wrote no JSON";
        if (again.level != now.level) known.clear();
        auto wrong = Mismatches(state, reopened, again, known);
        ASSERT_TRUE(wrong.empty()) << "the restarted game does not show its store:\n" << Lines(wrong);
        for (const json& p : state["pads"])
            known[p.value("savestr", "")] = {p.value("kind", ""), p.value("price", std::int64_t{0})};
        last = again;
        haveLast = true;
    }
    std::ostringstream summary;
    for (const auto& [level, count] : killsByLevel) summary << " level " << level << ": " << count;
    std::printf("kills survived by level:%s; last level %d, money taken in %lld\n", summary.str().c_str(),
                last.level, static_cast<long long>(last.takenIn));
    RecordProperty("kills_by_level", summary.str());
}

// The invariant's own arithmetic on small hand-made stores: each kind of loss is caught,
// each legitimate move of money is not.
TEST(KillLoop, TheInvariantTellsALossFromAPurchase) {
    auto store = [](std::vector<std::tuple<std::string, std::string, std::string>> rows) {
        StoreFile s;
        for (auto& [key, kind, value] : rows) {
            Row r;
            r.kind = kind;
            r.sqliteType = kind == "int" ? SQLITE_INTEGER : SQLITE_TEXT;
            r.integer = kind == "int" ? std::stoll(value) : 0;
            r.text = value;
            s.rows[key] = r;
        }
        return s;
    };
    const auto base = store({{"Level", "int", "1"},
                             {"Money", "string", "500"},
                             {"currBuildValue_cut1", "string", "60"},
                             {"1关玩家速度", "int", "0"},
                             {"desk11", "int", "1"}});
    struct Case {
        const char* name;
        std::vector<std::tuple<std::string, std::string, std::string>> rows;
        bool lost;
    };
    const Case cases[] = {
        {"earning", {{"Level", "int", "1"}, {"Money", "string", "510"}, {"currBuildValue_cut1", "string", "60"},
                     {"1关玩家速度", "int", "0"}, {"desk11", "int", "1"}}, false},
        {"paying a pad", {{"Level", "int", "1"}, {"Money", "string", "460"}, {"currBuildValue_cut1", "string", "100"},
                          {"1关玩家速度", "int", "0"}, {"desk11", "int", "1"}}, false},
        // Step 1 of the player speed costs 80 in level 1.
        {"buying a step", {{"Level", "int", "1"}, {"Money", "string", "420"}, {"currBuildValue_cut1", "string", "60"},
                           {"1关玩家速度", "int", "1"}, {"desk11", "int", "1"}}, false},
        {"debit without its pad credit", {{"Level", "int", "1"}, {"Money", "string", "460"},
                                          {"currBuildValue_cut1", "string", "60"}, {"1关玩家速度", "int", "0"},
                                          {"desk11", "int", "1"}}, true},
        {"pad reset", {{"Level", "int", "1"}, {"Money", "string", "560"}, {"currBuildValue_cut1", "string", "0"},
                       {"1关玩家速度", "int", "0"}, {"desk11", "int", "1"}}, true},
        {"table closed again", {{"Level", "int", "1"}, {"Money", "string", "500"},
                                {"currBuildValue_cut1", "string", "60"}, {"1关玩家速度", "int", "0"},
                                {"desk11", "int", "0"}}, true},
        {"the next level's fresh store", {{"Level", "int", "2"}}, false},
        {"store wiped within the level", {{"Level", "int", "1"}}, true},
    };
    std::vector<std::string> problems;
    Observation before = Observe(base, problems);
    ASSERT_TRUE(problems.empty()) << Lines(problems);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Observation after = Observe(store(c.rows), problems);
        ASSERT_TRUE(problems.empty()) << Lines(problems);
        EXPECT_EQ(!Regressions(before, after).empty(), c.lost) << Lines(Regressions(before, after));
    }
    // And values that do not parse are problems, not zeros.
    for (const char* money : {"12x", "", "-5", "99999999999999999999"}) {
        std::vector<std::string> bad;
        Observe(store({{"Level", "int", "1"}, {"Money", "string", money}}), bad);
        EXPECT_FALSE(bad.empty()) << "Money = \"" << money << "\"";
    }
}

}  // namespace
