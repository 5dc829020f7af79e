/*
 * Drives one customer through a small state machine: Move to the assigned place, Idle there, then
 * Back to the spawn point, with WaitDie as a last stop for the table's last eater. Init must come
 * first; the per-frame step then stays idle until SetOk has run and the table has given a place
 * through MoveToNewPos. There are two ways out, a meal (OnTriggerStay, then EatOver) and giving up
 * (Errorback). Both set the shared flag eating, so a customer leaves its queue and the spawner's
 * count by one of them only.
 */
#include "game/dining/CustomerAI.h"

#include <algorithm>
#include <cstdio>
#include <glm/geometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Template.h"
#include "engine/tween/Tween.h"
#include "game/core/FoodValue.h"
#include "game/core/GameManager.h"
#include "game/core/GameServices.h"
#include "game/dining/CustomerManager.h"
#include "game/dining/LinkDesk.h"
#include "game/dining/RandomFace.h"
#include "game/core/ThrowAnim.h"
#include "game/core/Level.h"
#include "game/core/Problems.h"

namespace game {

bool CustomerAI::SameSpot(const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 d = a - b;
    // The limit applies to the squared length, so it means 0.00001 units: points 0.001 apart give
    // 1e-6 and count as different.
    return glm::dot(d, d) < 1e-10f;
}

void CustomerAI::Init(CustomerManager& manager, float speedValue, engine::GameObject* targetLok,
                      engine::GameObject* cashParent, engine::GameObject* uiPool, float maxtimeValue,
                      LinkDesk& desk) {
    // The spawner's table list may hold a table several times; only the first call counts.
    if (havetarget) return;
    linkDesk = &desk;
    desk.AddCustomers(*this);

    engine::Random& rng = Rng(*this);
    maxtime = maxtimeValue + rng.Range(-10.0f, 10.0f);
    // A base patience of zero or less would make the anger time zero or negative, so 5 s stands
    // in. With a base of 60 the anger time lies between 60 * 0.8 * 0.3 = 14.4 s and 60 * 1.05 *
    // 0.9 = 56.7 s, and maxtime between 50 and 70 s.
    float m = maxtimeValue <= 0.0f ? 5.0f : maxtimeValue;
    float u1 = rng.Range(0.8f, 1.05f);
    float u2 = rng.Range(0.3f, 0.9f);
    engrytime = m * u1 * u2;

    navMeshAgent = GetObject().GetComponent<engine::NavMeshAgent>();
    // Stays off until SetOk switches it on again 0.3 s later.
    if (navMeshAgent) navMeshAgent->SetEnabled(false);
    targetlook = targetLok;
    havetarget = true;

    if (facePrefab) {
        engine::GameObject& emote = GetScene().Instantiate(*facePrefab, uiPool ? &uiPool->GetTransform() : nullptr);
        face = emote.GetComponent<RandomFace>();
        if (face) face->Init(GetObject());
    }

    cashpool = cashParent;
    customerManager = &manager;
    speed = speedValue;
    state = State::Move;
    anim = GetObject().GetComponent<engine::Animator>();
    // The way out ends here, so the spawner has to position the customer before it calls Init.
    backpos = GetTransform().Position();
    // Scheduled by name: the string must match the method name registered for CustomerAI.
    Invoke("SetOk", 0.3);
}

void CustomerAI::SetOk() {
    if (navMeshAgent) navMeshAgent->SetEnabled(true);
    ok = true;
}

void CustomerAI::MoveToNewPos(const glm::vec3& tar, int index) {
    // One that has paid or given up is on its way out for good; turned round by a
    // queue pass it would stand at the table for ever, since it can neither eat
    // nor give up again.
    if (state == State::Back || state == State::WaitDie) return;
    if (SameSpot(tar, target)) return;
    target = tar;
    // Plates touched on the way are ignored; arriving in AIBehiever sets this again.
    canEat = false;
    initWalk = true;
    state = State::Move;
    curIndex = index;
}

void CustomerAI::Update() {
    if (ok && initWalk) AIBehiever();
}

void CustomerAI::AIBehiever() {
    glm::vec3 here = GetTransform().Position();
    switch (state) {
        case State::Move: {
            turnStarted = false;
            // The origin stands for "no place given yet", so a stand position exactly there is
            // never walked to.
            if (SameSpot(target, glm::vec3(0.0f))) return;
            // Patience counts from the arrival at the current place, so moving up the queue starts
            // it afresh. The engry flag is not reset, so the angry reaction comes once per
            // customer.
            t = 0.0f;
            if (navMeshAgent) {
                navMeshAgent->SetDestination(target);
                navMeshAgent->SetSpeed(speed);
            }
            SetWalk(true);
            if (glm::distance(here, target) < kArriveDistance) {
                if (face) face->Want(30);
                state = State::Idle;
                canEat = true;
                // Pushes are measured from where it really stopped, which can be up to
                // kArriveDistance away from target.
                standpos = here;
                if (curIndex == 1 && linkDesk) linkDesk->CustomerIn();
            }
            break;
        }
        case State::Idle: {
            SetWalk(false);
            if (targetlook) {
                // One turn per stand, again only when the point to face moves.
                const glm::vec3 look = targetlook->GetTransform().Position();
                if (!turnStarted || !SameSpot(look, turnedTo)) {
                    // Ends the earlier turn first, so that two tweens do not drive the same
                    // rotation.
                    turn.Kill();
                    turn = engine::Tween::LookAt(GetObject(), look, 0.2);
                    turnStarted = true;
                    turnedTo = look;
                }
            }
            // If this makes it give up, the rest of the case still runs once, but the second
            // Errorback below returns at once because eating is set.
            if (glm::distance(here, standpos) > kPushedDistance) Errorback();
            // From place 5 on the waiting time stands still, so those customers neither turn angry
            // nor run out of patience.
            if (curIndex > 4) return;
            t += DeltaTime(*this);
            if (t >= engrytime && !engry) {
                engry = true;
                if (face) face->Engry(85, false);
                if (anim) anim->SetTrigger("engry");
            }
            if (t >= maxtime) Errorback();
            break;
        }
        case State::Back: {
            if (navMeshAgent) {
                navMeshAgent->SetDestination(backpos);
                navMeshAgent->SetSpeed(speed);
            }
            SetWalk(true);
            if (glm::distance(here, backpos) < kBackDistance) {
                // The last eater must outlive its walk back, since the table still refers to it;
                // anyone else is destroyed on arrival.
                if (linkDesk && linkDesk->lastEatCustomer.Get() == this) {
                    state = State::WaitDie;
                    GetObject().SetActive(false);
                    StartRoutine(WaitDie());
                } else {
                    Die();
                }
            }
            break;
        }
        case State::WaitDie:
            if (!linkDesk || linkDesk->lastEatCustomer.Get() != this) Die();
            break;
    }
}

engine::Routine CustomerAI::WaitDie() {
    // Runs on while the object is switched off: per-frame hooks do not.
    while (linkDesk && linkDesk->lastEatCustomer.Get() == this) co_await engine::NextFrame{};
    Die();
}

void CustomerAI::OnTriggerStay(engine::Collider& other) {
    if (!canEat || eating) return;
    engine::GameObject& plate = other.GetObject();
    if (!plate.CompareTag("Sushi")) return;
    // The routine retags the plate at once, so another customer touching it in this step passes it by.
    StartRoutine(EatOver(&plate));
    // Setting the value after starting the routine is in time, as EatOver reads it only after its
    // waits of 0.4 s and 3 s. Without a FoodValue it stays 0 and no bill is created.
    if (const FoodValue* value = plate.GetComponent<FoodValue>())
        foodValue = value->GetValue();
    else
        ReportProblem("plate '" + plate.Name() + "' has no FoodValue; it pays nothing");
}

engine::Routine CustomerAI::EatOver(engine::Ref<engine::GameObject> obj) {
    eating = true;
    if (obj) obj->SetTag("Untagged");
    co_await engine::WaitSeconds{0.4};

    // The plate may have been destroyed during the wait, so it is checked again after each one.
    if (obj) {
        // Physics must let go of the plate before the throw moves it, and the disabled collider
        // keeps it from touching anything more.
        if (auto* body = obj->GetComponent<engine::Rigidbody>()) body->isKinematic = true;
        if (auto* collider = obj->GetComponent<engine::Collider>()) collider->SetEnabled(false);
    }
    // Looked up from the stand position, not from where the customer is now; the bills are stacked
    // on the same point later.
    moneypos = NearestTableTop(target);
    if (obj) ThrowAnim(*obj, moneypos, 0.2f);
    if (anim) anim->SetBool("eat", true);
    if (face) face->Happy(80);
    co_await engine::WaitSeconds{kEatSeconds};

    if (anim) anim->SetBool("eat", false);
    if (obj) GetScene().Destroy(*obj);
    if (navMeshAgent) navMeshAgent->SetStopped(false);
    // Set before RemoveCustomer, so that a queue pass can no longer send it to a new place.
    state = State::Back;
    // A plate worth 3 with a multiplier of 2 gives 6 bills; a negative product gives none. The
    // routine runs alongside the walk back.
    StartRoutine(SpawnCashAroundHead(std::max(0, foodValue * PaymentMultiplier())));
    co_await engine::WaitSeconds{0.1};

    if (linkDesk) {
        linkDesk->RemoveCustomer(*this, true);
        if (curIndex == 1) linkDesk->CustomerOut(true);
    }
    // Frees the place in the spawner's count now, while the customer is still walking out.
    if (customerManager) customerManager->减少场内顾客();
}

engine::Routine CustomerAI::SpawnCashAroundHead(int count) {
    // Read once at the start, because the customer turns and walks off while the bills appear.
    glm::vec3 e = GetTransform().LocalEulerAngles();
    for (int i = 0; i < count; ++i) {
        if (!cashPrefab) co_return;
        engine::GameObject& bill =
            GetScene().Instantiate(*cashPrefab, cashpool ? &cashpool->GetTransform() : nullptr);
        bill.GetTransform().SetPosition({moneypos.x, moneypos.y + kBillGap * static_cast<float>(i), moneypos.z});
        // Held as a Ref across the wait, since the bill may be gone by the time it is turned.
        engine::Ref<engine::GameObject> placed = &bill;
        co_await engine::WaitSeconds{0.005};
        // A quarter turn from the customer's heading, give or take 15 degrees: at a yaw of 90 the
        // bills lie between -15 and 15.
        float r = Rng(*this).Range(-105.0f, -75.0f);
        if (placed) placed->GetTransform().SetEulerAngles({e.x, e.y + r, e.z});
    }
}

void CustomerAI::Errorback() {
    // A customer that has taken a plate always finishes its meal.
    if (eating) return;
    // Blocks a later plate as well as a second call, so the queue and the spawner's count are
    // released once.
    eating = true;
    if (linkDesk) linkDesk->RemoveCustomer(*this, false);
    state = State::Back;
    if (customerManager) customerManager->减少场内顾客();
    if (face) {
        if (Rng(*this).Range(0, 100) >= 50)
            face->Engry(80, true);
        else
            face->Sad(80, true);
    }
    if (curIndex == 1 && linkDesk) linkDesk->CustomerOut(false);
}

void CustomerAI::ThrowAnim(engine::GameObject& food, const glm::vec3& to, float time) {
    // The namespace is needed: the plain name would find this member and not the shared function.
    game::ThrowAnim(*this, food, to, time, ThrowStyle::Customer());
}

glm::vec3 CustomerAI::Throw(const glm::vec3& start, const glm::vec3& end, float height, float tt) {
    return game::Throw(start, end, height, tt);
}

void CustomerAI::OnDestroy() {
    // The emote is a UI object elsewhere in the scene; it goes with its customer.
    if (face) GetScene().Destroy(face->GetObject());
}

void CustomerAI::SetWalk(bool on) {
    if (anim) anim->SetBool("walk", on);
}

void CustomerAI::Die() { GetScene().Destroy(GetObject()); }

glm::vec3 CustomerAI::NearestTableTop(const glm::vec3& from) const {
    GameManager* gm = Level::Of(*this).Game();
    return gm ? gm->GetNearleastPos(from) : glm::vec3(0.0f);
}

int CustomerAI::PaymentMultiplier() const {
    GameManager* gm = Level::Of(*this).Game();
    // Without a game manager a plate pays exactly its own value.
    return gm ? gm->付款数量倍率 : 1;
}

}  // namespace game
