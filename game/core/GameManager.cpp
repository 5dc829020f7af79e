/*
 * Runs a level from arrival to departure. Awake finds the tagged objects, starts the regular
 * refresh of upgrade values and decides whether the player arrives by lift. Belts report in one by
 * one and get their speed once the expected number is there. The arrival lift leaves when the
 * player steps away from it; NextLevel plays the closing ride, wipes the store down to the next
 * level number and loads scene 0.
 */
#include "game/core/GameManager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/tween/Tween.h"
#include "game/core/GameServices.h"
#include "game/core/MultiHaptic.h"
#include "game/core/SaveKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/Level.h"
#include "game/core/Problems.h"

namespace game {

namespace {
// Reports a missing tag but still returns null, so callers go on with an empty reference.
engine::GameObject* Tagged(engine::Scene& scene, const char* tag) {
    engine::GameObject* o = scene.FindWithTag(tag);
    if (!o) ReportProblem(scene.Name() + ": no object tagged \"" + std::string(tag) + "\"; the level cannot start");
    return o;
}
std::string DtKey(int level) { return keys::ArrivalLiftGone(level); }
}  // namespace

// With lastLevel 5, level 1 gives 2, 4 gives 5 and 5 stays 5.
int GameManager::NextLevelNumber(int level, int lastLevel) {
    // The last floor repeats; the floors are the content's levels.
    return level >= 1 && level < lastLevel ? level + 1 : lastLevel;
}

void GameManager::Awake() {
    Level::Of(*this).Register(*this);
    RuntimeOf(*this).targetFrameRate = 120;
    saveManager = GetObject().GetComponent<SaveManager>();
    Level::BindCustomers(customerManager, GetObject());
    engine::Scene& scene = GetScene();
    if (engine::GameObject* player = Tagged(scene, "Player")) Level::BindPlayerOn(playerController, *player);
    infoParent = Tagged(scene, "UIRoot2");
    craftPool = Tagged(scene, "craftpool");
    craftSpawnPos = Tagged(scene, "craftspawnpos");
    sushiuPool = Tagged(scene, "sushipool");
    GetAllChaunSong();
    // The first refresh comes after one second, then two each second, so a bought upgrade can take
    // half a second to show. The method is named by text and has to be renamed together with this
    // string.
    InvokeRepeating("刷新数据", 1.0, 0.5);
    // Comes last because it needs the player bound above.
    生成电梯下来();
}

// Sets the total that the two Add methods count towards, straight and curved belts together.
void GameManager::GetAllChaunSong() {
    std::vector<engine::GameObject*> belts;
    GetScene().FindAllWithTag("ChuanSong", belts);
    传送带数量 = static_cast<int>(belts.size());
}

void GameManager::刷新数据() {
    if (!saveManager) return;
    最多徒手搬运 = static_cast<int>(saveManager->GetValue(UpgradeStat::PlayerStack, -1));
    传送带速度 = saveManager->GetValue(UpgradeStat::BeltSpeed, -1);
    SetBeltSpeed();
}

void GameManager::SetBeltSpeed() {
    for (const auto& belt : chuansong) Level::SetBeltSpeed(belt, 传送带速度);
    for (const auto& belt : chuansongwan) Level::SetCurvedBeltSpeed(belt, 传送带速度);
}

// Both Add methods raise the same counter. With 12 tagged belts, the twelfth call sets the speed
// of them all in one pass; a belt added later gets its speed at the next refresh.
void GameManager::AddChuanSong(LinearConveyor& linear) {
    Level::KeepBelt(chuansong, linear);
    if (++cur传送带数量 == 传送带数量) SetBeltSpeed();
}

void GameManager::AddChuanSongWan(RadialConveyor& linear) {
    Level::KeepCurvedBelt(chuansongwan, linear);
    if (++cur传送带数量 == 传送带数量) SetBeltSpeed();
}

void GameManager::增加排队餐桌(LinkDesk& linkDesk, engine::GameObject& pos, engine::GameObject& pos3) {
    cashandeat.push_back(&pos);
    Level::AddTableForCustomers(customerManager, linkDesk, pos3);
}

// Points that no longer exist are skipped, and the first of two equally near ones wins. With no
// point closer than 10000 units the result is the world origin.
glm::vec3 GameManager::GetNearleastPos(const glm::vec3& pos) const {
    glm::vec3 best(0.0f);
    float bestDistance = 10000.0f;
    for (const auto& point : cashandeat) {
        if (!point) continue;
        glm::vec3 p = point->GetTransform().Position();
        float d = glm::distance(p, pos);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

void GameManager::显示玩家升级特效() {
    if (!升级特效) return;
    // Off and on again, so an effect that is still active starts over.
    升级特效->SetActive(false);
    升级特效->SetActive(true);
}

void GameManager::NextLevel(engine::GameObject& dianti) {
    // The level end cannot be cancelled or started twice.
    if (ending) return;
    ending = true;
    StartRoutine(EndAnimsSort(&dianti));
}

// The lift is held as a Ref and tested again after the waits, because objects can be destroyed
// while the routine is suspended.
engine::Routine GameManager::EndAnimsSort(engine::Ref<engine::GameObject> dianti) {
    engine::PreferenceStore& prefs = Prefs(*this);
    if (dianti) {
        engine::Transform& lift = dianti->GetTransform();
        glm::vec3 p = lift.LocalPosition();
        // Starts 50 units up and comes down in 2 seconds, the length of the wait below.
        lift.SetLocalPosition({p.x, 50.0f, p.z});
        engine::Tween::LocalMoveY(*dianti, 0.0f, 2.0).SetLink(*dianti);
    }
    if (AllUI) AllUI->SetActive(false);
    co_await engine::WaitSeconds{2.0};

    double walk = 0.0;
    if (engine::Transform* playerAt = Level::PlayerTransform(playerController); dianti && playerAt) {
        if (engine::Transform* first = dianti->GetTransform().Child(0)) first->GetObject().SetActive(true);
        MultiHaptic::HapTic(*this, 2);
        Level::PlayerIntoLift(playerController);
        engine::GameObject& player = playerAt->GetObject();
        float d = glm::distance(player.GetTransform().Position(), dianti->GetTransform().Position());
        // Parented before the move, so local zero is the lift's own origin and the lift carries
        // the player when it rises.
        player.GetTransform().SetParent(&dianti->GetTransform(), true);
        engine::Tween::LocalMove(player, glm::vec3(0.0f), d * 0.5);
        engine::Tween::LookAt(player, dianti->GetTransform().Position(), 0.2);
        // Waits for 82% of the walk: at a distance of 4 the move takes 2 seconds and the wait
        // 1.64.
        walk = d * 0.5 * 0.82;
    }
    co_await engine::WaitSeconds{walk};

    Level::PlayerStopInLift(playerController);
    co_await engine::WaitSeconds{1.0};

    // The rise takes 3.8 seconds but the scene changes after 2.5, so the lift is still moving at
    // the cut.
    if (dianti) engine::Tween::LocalMoveY(*dianti, 65.0f, 3.8).SetLink(*dianti);
    // The wipe and the next level number go out in this frame's one commit;
    // sealing keeps everything still running here out of the next level's store.
    int level = prefs.GetInt(keys::kLevel);
    // Erases the level number too, which is why it was read first.
    prefs.DeleteAll();
    // A content folder may add floors after the fifth.
    const int floors = std::max(static_cast<int>(RuntimeOf(*this).GetResources().SceneFiles().size()) - 1, 5);
    // Eight scene files give 7 floors, while three still give 5. The write has to fall between the
    // wipe and the seal.
    prefs.SetInt(keys::kLevel, NextLevelNumber(level, floors));
    prefs.SetSealed(true);
    co_await engine::WaitSeconds{2.5};

    RuntimeOf(*this).LoadScene(0);
}

void GameManager::生成电梯下来() {
    engine::PreferenceStore& prefs = Prefs(*this);
    int level = prefs.GetInt(keys::kLevel);
    engine::Transform* playerAt = Level::PlayerTransform(playerController);
    // The ride plays on levels above 1 until DisDT has stored a 1 under this level's key.
    if (level > 1 && prefs.GetInt(DtKey(level)) == 0 && playerAt) {
        if (fill) fill->SetActive(false);
        const engine::Template* tmpl = Res(*this).LoadTemplate("Others/电梯");
        if (tmpl) {
            engine::GameObject& lift = GetScene().Instantiate(*tmpl);
            engine::Transform& player = *playerAt;
            // The lift's place is taken from the player, so it must be set before the player is
            // moved onto it.
            lift.GetTransform().SetPosition(player.Position() - glm::vec3(0.0f, 10.0f, 0.0f));
            player.SetParent(&lift.GetTransform(), false);
            player.SetLocalPosition(glm::vec3(0.0f));
            StartRoutine(电梯下来ANIM(&lift));
            return;
        }
    }
    // Also reached when the template does not load, so the fill hidden above is shown again.
    if (logo) logo->SetActive(false);
    if (fill) fill->SetActive(true);
}

engine::Routine GameManager::电梯下来ANIM(engine::Ref<engine::GameObject> dianti) {
    dt = dianti;
    Level::HoldPlayer(playerController, true);
    if (dianti) engine::Tween::LocalMoveY(*dianti, 0.0f, 1.2).SetLink(*dianti);
    co_await engine::WaitSeconds{1.2};

    if (dianti)
        if (engine::Transform* first = dianti->GetTransform().Child(0)) first->GetObject().SetActive(true);
    MultiHaptic::HapTic(*this, 2);
    if (engine::Transform* playerAt = Level::PlayerTransform(playerController)) {
        Level::HoldPlayer(playerController, false);
        engine::Transform* home = GetTransform().Parent();
        // Takes the player off the lift; otherwise the departing lift would carry the player up.
        playerAt->SetParent(home, true);
    }
    // Update starts watching only now, with the ride over and the player released.
    leaveCheck = true;
}

void GameManager::Update() {
    if (!leaveCheck) return;
    engine::Transform* playerAt = Level::PlayerTransform(playerController);
    if (!dt || !playerAt) {
        leaveCheck = false;
        return;
    }
    float d = glm::distance(playerAt->Position(), dt->GetTransform().Position());
    if (d > 2.0f) {
        // Cleared first, so the departure starts once and not on each later frame.
        leaveCheck = false;
        engine::Tween::LocalMoveY(*dt, 60.0f, 3.0).SetLink(*dt);
        // Matches the 3 seconds of the rise, so the lift is removed when it has reached the top.
        Invoke("DisDT", 3.0);
        if (logo) logo->SetActive(false);
        if (fill) fill->SetActive(true);
    }
}

void GameManager::DisDT() {
    if (!dt) return;
    GetScene().Destroy(*dt);
    dt = nullptr;
    engine::PreferenceStore& prefs = Prefs(*this);
    // Stored only once the lift is gone; until then the level still counts as not yet arrived in.
    prefs.SetInt(DtKey(prefs.GetInt(keys::kLevel)), 1);
}

}  // namespace game
