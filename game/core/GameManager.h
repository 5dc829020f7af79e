#pragma once
// The central component of a level scene: the game-wide tuning values, the
// twice-a-second refresh of the whole-level upgrades (carrying limit, belt
// speed), the registered belts and serving points, and the level flow: the
// lift that brings the player in, and the lift that takes the player on to
// the next level, which wipes the store and restarts on the next level scene.

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"

namespace game {

class SaveManager;
class CustomerManager;
class PlayerController;
class LinearConveyor;
class RadialConveyor;
class LinkDesk;

class GameManager : public engine::Component {
public:
    bool 钱背着 = false;
    bool 加速火效果 = false;
    float 小人拿取间隔 = 0.1f;
    float 从箱子拿取间隔 = 0.1f;
    float 切菜速度 = 2.0f;
    float 制作寿司速度 = 2.0f;
    float 传送带速度 = 1.0f;
    int 一个钱的价值 = 10;
    int 付款数量倍率 = 1;
    int 最多徒手搬运 = 10;
    int 传送带数量 = 0;
    int cur传送带数量 = 0;
    engine::Ref<engine::GameObject> infoParent;
    engine::Ref<engine::GameObject> sushiuPool;
    engine::Ref<engine::GameObject> craftPool;
    engine::Ref<engine::GameObject> craftSpawnPos;
    std::vector<engine::Ref<LinearConveyor>> chuansong;
    std::vector<engine::Ref<RadialConveyor>> chuansongwan;
    std::vector<engine::Ref<engine::GameObject>> cashandeat;
    engine::Ref<CustomerManager> customerManager;
    engine::Ref<SaveManager> saveManager;
    engine::Ref<PlayerController> playerController;
    engine::Ref<engine::GameObject> AllUI;
    engine::Ref<engine::GameObject> logo;
    engine::Ref<engine::GameObject> 升级特效;
    engine::Ref<engine::GameObject> fill;
    bool leaveCheck = false;
    /// "dt" (电梯, lift), not a time step: the arrival lift while it exists.
    engine::Ref<engine::GameObject> dt;

    void Awake() override;
    void Update() override;

    void 刷新数据();
    void SetBeltSpeed();
    void AddChuanSong(LinearConveyor& linear);
    void AddChuanSongWan(RadialConveyor& linear);
    void 增加排队餐桌(LinkDesk& linkDesk, engine::GameObject& pos, engine::GameObject& pos3);
    glm::vec3 GetNearleastPos(const glm::vec3& pos) const;
    void 显示玩家升级特效();
    void NextLevel(engine::GameObject& dianti);
    engine::Routine EndAnimsSort(engine::Ref<engine::GameObject> dianti);
    void 生成电梯下来();
    engine::Routine 电梯下来ANIM(engine::Ref<engine::GameObject> dianti);
    void DisDT();
    void GetAllChaunSong();

    /// The level after `level` (the last level repeats).
    static int NextLevelNumber(int level, int lastLevel = 5);

private:
    bool ending = false;
};

}  // namespace game
