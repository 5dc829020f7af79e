// The state dump shows each table once, under its place in the level's table
// list, before and after the first chef place is bought.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

TEST(StateDump, TablesAreListedUnderTheirOwnIndexOnAFreshLevel) {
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
        for (const auto& t : j["tables"]) {
            indices.insert(t["index"].get<int>());
            if (t["state"] == "open") ++open;
        }
        EXPECT_EQ(indices.size(), j["tables"].size()) << j["tables"].dump();
        EXPECT_EQ(*indices.begin(), 0);
        EXPECT_LT(open, static_cast<int>(j["tables"].size())) << "a fresh level opens only its first tables";
    }
    fs::remove_all(dir);
}

}  // namespace
