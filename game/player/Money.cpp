#include "game/player/Money.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"
#include "game/core/GameManager.h"
#include "game/core/Level.h"
#include "game/core/MultiHaptic.h"
#include "game/core/SaveManager.h"

namespace game {

void Money::FlyToPlayer(engine::GameObject& tar) {
    if (canadd) return;  // a bill is collected only once
    canadd = true;
    if (engine::Rigidbody* body = rig.Get()) body->useGravity = false;
    if (engine::Collider* c = col.Get()) c->SetEnabled(false);
    Level::Of(*this).BillTakenOut(*this);
    StartRoutine(JumpFly(engine::Ref<engine::GameObject>(tar)));
}

engine::Routine Money::JumpFly(engine::Ref<engine::GameObject> tar) {
    engine::GameObject& bill = GetObject();
    engine::Tween::LocalMoveY(bill, 2.0f, kJumpSeconds);
    engine::Tween::Scale(bill, 2.0f, kJumpSeconds);
    co_await engine::WaitSeconds{kJumpSeconds};
    // The flight aims at where the avatar is now; the wallet is credited as it starts.
    glm::vec3 aim = bill.GetTransform().Position();
    if (engine::GameObject* target = tar.Get()) aim = target->GetTransform().Position() + glm::vec3(0.0f, 4.0f, 0.0f);
    engine::Tween::Move(bill, aim, kFlySeconds);
    GetScene().Destroy(bill, kFlySeconds);
    Credit();
}

void Money::OnEnable() {
    // The tables' bill lookup must know the bill at once; the others hear it after the stage.
    Level& level = Level::Of(*this);
    level.AddBill(*this);
    LevelEvent landed;
    landed.kind = LevelEventKind::BillLanded;
    landed.source = Id();
    landed.at = GetTransform().Position();
    level.Raise(landed);
}
void Money::OnDisable() { Level::Of(*this).RemoveBill(*this); }

void Money::Stop() {
    GetObject().SetTag("Untagged");
    if (engine::Rigidbody* body = rig.Get()) body->isKinematic = true;
    if (engine::Collider* c = col.Get()) c->SetEnabled(false);
    Level::Of(*this).BillTakenOut(*this);
}

std::int64_t Money::BillValue() const {
    GameManager* game = Level::Of(*this).Game();
    return game ? game->一个钱的价值 : 0;
}

void Money::Credit() {
    if (SaveManager* save = Level::Of(*this).Save()) save->UpdateMoney(BillValue());
    MultiHaptic::HapTic(*this, 1);
}

}  // namespace game
