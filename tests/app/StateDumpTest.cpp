// The state dump shows each table once, under its place in the level's table
// list, before and after the first chef place is bought; a table is open when
// the level has opened it, not when its saved key says so; the customers it
// lists are the ones the tables queue.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Seeds one store per level, runs the real program on it for a second and inspects only the JSON
// it leaves behind.
TEST(StateDump, TablesAreListedUnderTheirOwnIndexOnAFreshLevel) {
    // The process id in the name keeps test processes running side by side out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("sushiya-state-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int level : {1, 3, 5}) {
        SCOPED_TRACE("level " + std::to_string(level));
        fs::path store = dir / ("prefs" + std::to_string(level) + ".sqlite3");
        {
            std::string error;
            auto prefs = engine::PreferenceStore::Open(store, error);
            ASSERT_TRUE(prefs) << error;
            prefs->SetInt("Level", level);
            // The store is closed before the program starts, so the saved level is on disk and
            // this process no longer holds the file.
            ASSERT_TRUE(prefs->Close());
        }
        fs::path state = dir / ("state" + std::to_string(level) + ".json");
        std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(SUSHIYA_BINARY) +
                              "' --headless --quiet --seconds 1 --prefs '" + store.string() + "' --state-json '" +
                              state.string() + "' > '" + (dir / "log.txt").string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(state);
        nlohmann::json j = nlohmann::json::parse(in);
        std::set<int> indices;
        int open = 0;
        // The set collapses repeated indices: tables numbered 0, 1, 1 would leave two entries
        // against an array of three, and the size check below would fail.
        for (const auto& t : j["tables"]) {
            indices.insert(t["index"].get<int>());
            if (t["state"] == "open") ++open;
        }
        EXPECT_EQ(indices.size(), j["tables"].size()) << j["tables"].dump();
        // A std::set is ordered, so its first element is the lowest index.
        EXPECT_EQ(*indices.begin(), 0);
        EXPECT_LT(open, static_cast<int>(j["tables"].size())) << "a fresh level opens only its first tables";
    }
    fs::remove_all(dir);
}

// Runs the program once and returns its parsed state. The state and log files are overwritten by
// each call, while the store carries over, so a later call without --new plays on from the earlier
// one.
json RunGame(const fs::path& dir, const fs::path& store, const std::string& extra) {
    fs::path state = dir / "state.json";
    // Paths are quoted for the shell; `extra` is not, so that it splits into separate flags.
    std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(SUSHIYA_BINARY) + "' --headless --quiet " +
                          extra + " --prefs '" + store.string() + "' --state-json '" + state.string() + "' > '" +
                          (dir / "log.txt").string() + "' 2>&1";
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(state);
    // With exceptions off, bad or absent JSON gives a discarded value, which callers must test for
    // first.
    return json::parse(in, nullptr, false);
}

TEST(StateDump, ATableIsOpenOnceTheLevelOpensItAndItsQueueNamesListedCustomers) {
    fs::path dir = fs::temp_directory_path() / ("sushiya-state-open-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path store = dir / "prefs.sqlite3";

    // A fresh level 1 keeps its first table's key, but with no chef place bought the
    // level opens no table and sends no customer.
    json fresh = RunGame(dir, store, "--new --seconds 1");
    ASSERT_FALSE(fresh.is_discarded());
    ASSERT_FALSE(fresh["tables"].empty());
    for (const auto& t : fresh["tables"]) {
        EXPECT_EQ(t["state"], "closed") << t.dump();
        // Table 0 has its key saved and is still closed, which tells the two fields apart.
        EXPECT_EQ(t["saved_open"], t["index"] == 0) << t.dump();
        EXPECT_EQ(t["queue"], 0);
    }
    EXPECT_EQ(fresh["customers"], 0);
    EXPECT_TRUE(fresh["customer_list"].empty());

    // Played on until customers queue.
    json busy = RunGame(dir, store, "--autoplay --seconds 300");
    ASSERT_FALSE(busy.is_discarded());
    std::map<int, json> byId;
    int visible = 0;
    for (const auto& c : busy["customer_list"]) {
        byId[c["id"].get<int>()] = c;
        if (c["visible"].get<bool>()) ++visible;
    }
    EXPECT_EQ(byId.size(), busy["customer_list"].size()) << "customer ids repeat";
    // The count covers visible customers only; the list may also hold hidden ones.
    EXPECT_EQ(visible, busy["customers"].get<int>());
    int open = 0, queued = 0;
    for (const auto& t : busy["tables"]) {
        SCOPED_TRACE(t.dump());
        if (t["state"] == "open") {
            ++open;
            // Checked one way only: a saved key alone does not make a table open.
            EXPECT_TRUE(t["saved_open"].get<bool>()) << "open without its key";
        }
        EXPECT_EQ(t["queue"].get<std::size_t>(), t["queue_customers"].size());
        std::set<int> places;
        for (const auto& id : t["queue_customers"]) {
            ++queued;
            auto found = byId.find(id.get<int>());
            // Fatal, since the iterator is dereferenced next.
            ASSERT_NE(found, byId.end()) << "a queued customer is missing from the list";
            EXPECT_EQ(found->second["table"], t["index"]);
            int place = found->second["place"].get<int>();
            // Places of 0 or below may repeat; a positive place must be unique within its own
            // table's queue.
            if (place > 0) {
                EXPECT_TRUE(places.insert(place).second) << "two customers at place " << place;
            }
        }
        if (!t["last_eater"].is_null()) {
            EXPECT_TRUE(byId.count(t["last_eater"].get<int>()));
        }
        if (t["last_eater_waiting"].get<bool>()) {
            EXPECT_TRUE(t["waiting_for_bills"].get<bool>());
        }
    }
    // Without these two counts, the loop above could pass having checked no open table or queued
    // customer.
    EXPECT_GT(open, 0) << "the level opened no table in 300 s of play";
    EXPECT_GT(queued, 0) << "no customer queued in 300 s of play";
    fs::remove_all(dir);
}

}  // namespace
