/*
 * Spells the store keys by joining fixed text, names and decimal numbers. Callers get a fresh
 * string back, except from UpgradeStepInto, which refills a buffer they own. Numbers go in without
 * padding or separators, so a changed literal or argument order here points at a different stored
 * entry.
 */
#include "game/core/SaveKeys.h"

#include <charconv>

namespace game::keys {

namespace {

// The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot fail.
// to_chars writes no terminator; the returned end pointer gives append its length.
void AppendNumber(std::string& out, std::int32_t n) {
    char digits[16];  // an int's digits and sign
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

std::string Join(std::string_view head, std::int32_t n) {
    std::string out(head);
    AppendNumber(out, n);
    return out;
}

std::string Join(std::string_view head, std::string_view middle, std::int32_t n) {
    std::string out(head);
    out += middle;
    AppendNumber(out, n);
    return out;
}

}  // namespace

std::string ArrivalLiftGone(std::int32_t level) { return Join("Level_dt", level); }

// Level 2, table 13 gives "desk213". The two numbers touch, so the key is unambiguous while levels
// have a single digit.
std::string TableOpen(std::int32_t level, std::int32_t table) {
    std::string out = Join("desk", level);
    AppendNumber(out, table);
    return out;
}

std::string SystemOpen(std::string_view system, std::int32_t level) { return Join(system, level); }

std::string UpgradeStep(std::int32_t level, std::int32_t chef, std::string_view stat) {
    std::string out;
    UpgradeStepInto(out, level, chef, stat);
    return out;
}

// Clearing first lets a reused buffer keep its capacity, but `stat` must not be a view into `out`.
// Chef -1 leaves the index out: level 2 with chef 3 starts "2关3", with -1 just "2关".
void UpgradeStepInto(std::string& out, std::int32_t level, std::int32_t chef, std::string_view stat) {
    out.clear();
    AppendNumber(out, level);
    out += "关";
    if (chef != -1) AppendNumber(out, chef);
    out += stat;
}

std::string ShelfCount(std::string_view station, std::int32_t shelf) { return Join(station, "need", shelf); }
std::string OutputCount(std::string_view station, std::int32_t product) { return Join(station, "out", product); }
std::string WorkerHired(std::string_view station) { return "haveCraft" + std::string(station); }
std::string UnlockedShelf(std::string_view station) { return "currUnlockIdx_" + std::string(station); }
std::string PadPaid(std::string_view pad) { return "currBuildValue_" + std::string(pad); }
std::string ShelfPad(std::string_view station, std::int32_t shelf) { return Join(station, "_caijia_", shelf); }
std::string TablePad(std::string_view design, std::string_view table) { return std::string(design) + std::string(table); }

}  // namespace game::keys
