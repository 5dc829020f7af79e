#pragma once
// The level's tables in unlock order: which are open (kept in the store as
// "desk" + level + index = 1), which one is offered for purchase, and the two
// answers the customer spawner needs: the open table with the most free
// places, and how many tables are open. Tables open strictly in list order,
// and none is opened or offered before a chef station has been unlocked.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace game {

class LinkDesk;

class TableManager : public engine::Component {
public:
    /// How many tables, from the front of the list, are open on a fresh save.
    int 默认餐桌数 = 1;
    /// The level's tables in unlock order; index = table index. Scene.
    std::vector<engine::Ref<LinkDesk>> 本关全部餐桌;
    /// Price of the table with the same index. Scene.
    std::vector<int> 解锁花费;

    /// Creation: registers with the level, "Level" and the missing "desk" keys.
    void Awake() override;
    /// First activation: CheckCurUnlock(true). Runs after the station pads (execution order).
    void Start() override;

    /// Recounts open tables and sets every table's unlock state (no-op without a chef station).
    void CheckCurUnlock(bool init);
    /// Marks table idx open in the store and re-checks.
    void 解锁一个餐桌(int idx, bool init);
    /// The open table with strictly the most free places (lowest index on ties), or null.
    /// Transient: do not keep the pointer past the frame.
    LinkDesk* 获取最好的餐桌();
    /// Number of table indices whose key holds 1.
    int 获取当前关卡内全部开放餐桌();

    /// "desk" + level + index, no separator ("desk10").
    static std::string DeskKey(int level, int index);

private:
    bool IsOpen(int index) const;
    // Call into the unlock sequence, one place: is any chef station unlocked?
    bool HasUnlockedChefStation() const;
};

}  // namespace game
