#pragma once

// The progress a store holds, reduced to what only ever grows within a level,
// for harnesses that compare a store before and after something went wrong.
//
//   taken in = Money + every amount paid into pads + the price of every
//              upgrade or hire step bought
//
// Earning raises it; paying a pad or buying a step moves money from one term
// to another in the same frame, so it stays. So do the paid amount of every
// pad and every progress counter (tables and stations unlocked, shelves
// bought, workers hired, upgrade steps, the arrival lift). A new level starts
// from a wiped store, so comparisons are within one level.

#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/progression/UpgradeUI.h"
#include "reliability/Harness.h"

namespace reliability {

using nlohmann::json;

inline bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

inline const std::string kLevelMark = "关";
inline const std::string kPaidPrefix = "currBuildValue_";

// Int keys that only ever rise within a level: unlocks, purchases, one-way flags.
inline bool IsProgressCounter(const std::string& key) {
    // Not "cutsort" and "makesort": a chef hire may raise them one past the last slot, and the
    // next level load clamps them back to it.
    static const char* const prefixes[] = {"Level_dt",   "cashtip",     "helpernum",    "helperspeed",
                                           "helpercarry", "雇人系统",
                                           "玩家升级系统", "厨师升级系统", "楼梯",         "大厨升级次数True",
                                           "desk",        "haveCraft",  "currUnlockIdx_"};
    for (const char* p : prefixes)
        if (StartsWith(key, p)) return true;
    return key.find(kLevelMark) != std::string::npos;  // upgrade and hire steps
}

// What each upgrade step costs, read from the level's scene file.
class StepPrices {
public:
    explicit StepPrices(int level) {
        std::ifstream in(fs::path(SUSHIYA_CONTENT_DIR) / "scenes" / ("level" + std::to_string(level) + ".json"));
        json scene = json::parse(in, nullptr, false);
        if (scene.is_discarded()) {
            error = "cannot read the scene file of level " + std::to_string(level);
            return;
        }
        FindSaveManager(scene);
        if (costs.empty()) error = "no SaveManager cost lists in the scene file of level " + std::to_string(level);
    }

    std::string error;

    // Money spent to reach `step` of the step key `key` ("2关3厨师做菜速度"); false if the key is not a step key.
    bool Spent(const std::string& key, int level, std::int64_t step, std::int64_t& spent, std::string& problem) const {
        const std::string prefix = std::to_string(level) + kLevelMark;
        if (!StartsWith(key, prefix)) return false;
        std::string rest = key.substr(prefix.size());
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        const int chef = digits == 0 ? -1 : std::stoi(rest.substr(0, digits));
        auto list = costs.find(rest.substr(digits));
        if (list == costs.end()) return false;
        spent = 0;
        if (step < 0 || step >= static_cast<std::int64_t>(list->second.size())) {
            problem = key + " = " + std::to_string(step) + " is past its " + std::to_string(list->second.size()) +
                      " priced steps";
            return true;
        }
        // Buying step k costs entry k of the cost list, in whole money, scaled per chef as the panel does.
        for (std::int64_t k = 1; k <= step; ++k)
            spent += game::UpgradeUI::PriceFor(
                static_cast<std::int64_t>(std::trunc(list->second[static_cast<std::size_t>(k)])), chef);
        return true;
    }

private:
    void FindSaveManager(const json& node) {
        if (node.is_object()) {
            if (node.value("type", "") == "SaveManager") ReadCosts(node);
            // A level that places a shared hall sets its prices in an override of the hall's SaveManager.
            if (auto it = node.find("SaveManager"); it != node.end() && it->is_object()) ReadCosts(*it);
            for (const auto& [name, value] : node.items()) FindSaveManager(value);
        } else if (node.is_array()) {
            for (const auto& value : node) FindSaveManager(value);
        }
    }
    void ReadCosts(const json& fields) {
        for (const auto& [name, value] : fields.items()) {
            const std::string cost = "cost";
            if (name.size() > cost.size() && name.ends_with(cost) && value.is_array())
                costs[name.substr(0, name.size() - cost.size())] = value.get<std::vector<double>>();
        }
    }
    std::map<std::string, std::vector<double>> costs;  // by stat name
};

// The committed store, reduced to what the invariant talks about.
struct Observation {
    int level = 0;
    std::int64_t money = 0;
    std::int64_t takenIn = 0;
    std::map<std::string, std::int64_t> paid;      // by pad save name
    std::map<std::string, std::int64_t> counters;  // progress counters
};

// Parses the store; every value the game relies on must be there and parse.
inline Observation Observe(const StoreFile& store, std::vector<std::string>& problems) {
    Observation o;
    const Row* level = store.Find("Level");
    if (level == nullptr || level->kind != "int" || level->sqliteType != SQLITE_INTEGER || level->integer < 1 ||
        level->integer > 5) {
        problems.push_back("\"Level\" is missing or not a level number");
        return o;
    }
    o.level = static_cast<int>(level->integer);
    auto money = [&](const std::string& key, const Row& row) -> std::int64_t {
        auto value = row.kind == "string" && row.sqliteType == SQLITE_TEXT ? ParseWhole(row.text) : std::nullopt;
        if (!value || *value < 0) {
            problems.push_back("\"" + key + "\" = \"" + row.text + "\" (" + row.kind + ") is not a money amount");
            return 0;
        }
        return *value;
    };
    // Right after a level's end the store holds "Level" alone until the next level writes its keys.
    if (const Row* m = store.Find("Money")) {
        o.money = money("Money", *m);
    } else {
        for (const auto& [key, row] : store.rows)
            if (key != "Level" && !StartsWith(key, "Level_dt")) {
                problems.push_back("the level has started (\"" + key + "\" is there) but \"Money\" is missing");
                break;
            }
    }
    o.takenIn = o.money;
    StepPrices prices(o.level);
    if (!prices.error.empty()) problems.push_back(prices.error);
    for (const auto& [key, row] : store.rows) {
        if (StartsWith(key, kPaidPrefix)) {
            std::int64_t paid = money(key, row);
            o.paid[key.substr(kPaidPrefix.size())] = paid;
            o.takenIn += paid;
        } else if (IsProgressCounter(key)) {
            if (row.kind != "int" || row.sqliteType != SQLITE_INTEGER) {
                problems.push_back("\"" + key + "\" is stored as " + row.kind + ", not int");
                continue;
            }
            o.counters[key] = row.integer;
            std::int64_t spent = 0;
            std::string problem;
            if (prices.Spent(key, o.level, row.integer, spent, problem)) o.takenIn += spent;
            if (!problem.empty()) problems.push_back(problem);
        }
    }
    return o;
}

// What went backwards from `before` to `after` (both committed, `after` later).
inline std::vector<std::string> Regressions(const Observation& before, const Observation& after) {
    std::vector<std::string> found;
    if (after.level < before.level) {
        found.push_back("\"Level\" went back from " + std::to_string(before.level) + " to " +
                        std::to_string(after.level));
    }
    if (after.level != before.level) return found;  // a new level starts from a wiped store
    if (after.takenIn < before.takenIn) {
        found.push_back("money taken in went down from " + std::to_string(before.takenIn) + " to " +
                        std::to_string(after.takenIn) + " (wallet " + std::to_string(before.money) + " -> " +
                        std::to_string(after.money) + ")");
    }
    for (const auto& [pad, amount] : before.paid) {
        auto it = after.paid.find(pad);
        if (it == after.paid.end() || it->second < amount)
            found.push_back("paid into pad " + pad + " went from " + std::to_string(amount) + " to " +
                            (it == after.paid.end() ? std::string("nothing") : std::to_string(it->second)));
    }
    for (const auto& [key, value] : before.counters) {
        auto it = after.counters.find(key);
        if (it == after.counters.end() || it->second < value)
            found.push_back("\"" + key + "\" went from " + std::to_string(value) + " to " +
                            (it == after.counters.end() ? std::string("missing") : std::to_string(it->second)));
    }
    for (const char* helper : {"helpernum", "helperspeed", "helpercarry"}) {
        auto b = before.counters.find(helper), a = after.counters.find(helper);
        if (b != before.counters.end() && a != after.counters.end() && a->second != b->second)
            found.push_back(std::string("\"") + helper +
                            "\" changed: helper purchases are not priced in the money invariant; price them here");
    }
    return found;
}

inline std::string Lines(const std::vector<std::string>& list) {
    std::string text;
    for (const auto& line : list) text += "  " + line + "\n";
    return text;
}

}  // namespace reliability
