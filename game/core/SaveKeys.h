#pragma once
// Every key of the progress store, one function per family. Nothing else in
// the game builds a key: a family's spelling lives here only, so a typo
// cannot quietly start a second counter. The spellings are the save format
// and never change (a player's file depends on them).
//
//   family                       spelling                      kind
//   the level being played       "Level"                       int
//   the wallet                   "Money"                       string (decimal, 64-bit)
//   arrival lift gone            "Level_dt" + level            int 0/1
//   table open                   "desk" + level + table        int 0/1 (no separator)
//   upgrade step                 level + "关" [+ chef] + stat  int step index
//   system opened                system + level                int 0/1
//   shelf count                  station + "need" + shelf      int items
//   output count                 station + "out" + product     int items
//   worker hired                 "haveCraft" + station         int 0/1
//   highest unlocked shelf       "currUnlockIdx_" + station    int index
//   paid amount of a pad         "currBuildValue_" + pad       string (decimal, 64-bit)
//   single keys                  "cashtip", "cutsort", ...     see below
//
// A station or pad is named by its save string ("make1", "desk3"); the pad
// that sells a station's next shelf is named by ShelfPad().

#include <cstdint>
#include <string>
#include <string_view>

namespace game::keys {

/// The level being played (1..5).
inline constexpr std::string_view kLevel = "Level";
/// The wallet: decimal text of a signed 64-bit integer.
inline constexpr std::string_view kMoney = "Money";
/// 1 once the cash-collecting hint has been shown.
inline constexpr std::string_view kCashTip = "cashtip";
/// Cutting-station pads paid on this level.
inline constexpr std::string_view kCuttingPadsPaid = "cutsort";
/// Highest chef-station pad offered on this level.
inline constexpr std::string_view kChefPadsOffered = "makesort";
/// Chef upgrades bought (the player-upgrade system opens after the first).
inline constexpr std::string_view kChefUpgradesBought = "大厨升级次数True";
/// Helper purchases: count, speed step, carry step.
inline constexpr std::string_view kHelperCount = "helpernum";
inline constexpr std::string_view kHelperSpeed = "helperspeed";
inline constexpr std::string_view kHelperCarry = "helpercarry";
/// Camera targets: yaw in degrees, rig offset z in world units.
inline constexpr std::string_view kCameraYaw = "camrot";
inline constexpr std::string_view kCameraOffsetZ = "offsetz";
/// The player's last position (world x, z) and yaw (degrees); written once a second.
inline constexpr std::string_view kPlayerX = "posx";
inline constexpr std::string_view kPlayerZ = "posz";
inline constexpr std::string_view kPlayerYaw = "roty";
/// Option switches, 1 on, 0 off.
inline constexpr std::string_view kSound = "Sound";
inline constexpr std::string_view kHaptic = "Haptic";

/// The four systems a level opens once, each remembered per level by SystemOpen().
inline constexpr std::string_view kHiringSystem = "雇人系统";
inline constexpr std::string_view kPlayerUpgradeSystem = "玩家升级系统";
inline constexpr std::string_view kChefUpgradeSystem = "厨师升级系统";
inline constexpr std::string_view kStairsSystem = "楼梯";

/// 1 once the arrival lift of `level` has gone.
std::string ArrivalLiftGone(std::int32_t level);
/// 1 while table `table` of `level` is open.
std::string TableOpen(std::int32_t level, std::int32_t table);
/// 1 once `system` (one of the four above) has opened on `level`.
std::string SystemOpen(std::string_view system, std::int32_t level);
/// Step of upgrade `stat` (its store name) on `level`; chef stats carry the chef index, others -1.
std::string UpgradeStep(std::int32_t level, std::int32_t chef, std::string_view stat);
/// As UpgradeStep, written into `out` (reused: the upgrade lookups run every frame).
void UpgradeStepInto(std::string& out, std::int32_t level, std::int32_t chef, std::string_view stat);
/// Items on input shelf `shelf` of `station`.
std::string ShelfCount(std::string_view station, std::int32_t shelf);
/// Items on the output shelf of `station` while it makes product `product`.
std::string OutputCount(std::string_view station, std::int32_t product);
/// 1 once `station` has hired its worker.
std::string WorkerHired(std::string_view station);
/// Highest unlocked input shelf of `station` (also its current product).
std::string UnlockedShelf(std::string_view station);
/// What has been paid into pad `pad`.
std::string PadPaid(std::string_view pad);
/// Save string of the pad that sells the shelf after `shelf` of `station`.
std::string ShelfPad(std::string_view station, std::int32_t shelf);
/// Save string of a table's pad: the level data's string and the table index (as text).
std::string TablePad(std::string_view design, std::string_view table);

}  // namespace game::keys
