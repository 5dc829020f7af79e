/*
 * Drives a hired worker as a two-state machine: walk to the post, then stay there and work
 * whenever the station allows. Init wires the references and schedules SetOk, and until that has
 * run Update does nothing. From then on AIBehiever runs once a frame, steers the agent, and on
 * arrival switches to Work, where it polls Station::CanWork and keeps animation, prop and the
 * station's view of the worker in step.
 */
#include "game/kitchen/CraftAI.h"

#include <glm/geometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/nav/NavComponents.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/kitchen/Station.h"

namespace game {

void CraftAI::Init(Station* owner, float walkSpeed, engine::GameObject* tar, bool cutting) {
    if (havett) return;
    station = owner;
    cut = cutting;
    navMeshAgent = GetObject().GetComponent<engine::NavMeshAgent>();
    if (owner) {
        const glm::vec3 at = owner->GetTransform().Position();
        worklook = glm::vec3(at.x, 0.0f, at.z);
    }
    // Off until SetOk: it is placed on the mesh where it stands when switched on.
    if (engine::NavMeshAgent* agent = navMeshAgent.Get()) agent->SetEnabled(false);
    speed = walkSpeed;
    target = tar;
    havett = true;
    state = State::Move;
    anim = GetObject().GetComponentInChildren<engine::Animator>(true);
    // Scheduled by name: the string has to match the method registered for CraftAI in
    // RegisterKitchenComponents.
    Invoke("SetOk", kSetOkDelay);
}

void CraftAI::SetOk() {
    if (engine::NavMeshAgent* agent = navMeshAgent.Get()) agent->SetEnabled(true);
    ok = true;
}

void CraftAI::Update() {
    if (ok) AIBehiever();
}

void CraftAI::AIBehiever() {
    Station* at = station.Get();
    if (state == State::Move) {
        engine::GameObject* goal = target.Get();
        engine::NavMeshAgent* agent = navMeshAgent.Get();
        if (goal && agent) {
            agent->SetDestination(goal->GetTransform().Position());
            agent->SetSpeed(speed);
        }
        SetAnimBool("Walk", true);
        // Arrival takes effect on the next frame, because this call still returns from the walking
        // branch. The distance includes height.
        if (goal && glm::distance(goal->GetTransform().Position(), GetTransform().Position()) < kArriveDistance) {
            if (agent) agent->SetStopped(true);
            state = State::Work;
        }
        if (at) at->SetWorkerWorking(false);
        return;
    }

    SetAnimBool("Walk", false);
    // Face the station without tilting: the look point is taken at the worker's own height.
    engine::Transform& self = GetTransform();
    const glm::vec3 look(worklook.x, self.Position().y, worklook.z);
    if (glm::distance(look, self.Position()) > 1e-4f) self.LookAt(look);
    inworkpos = true;
    if (at && at->CanWork()) {
        // Station::InWorking reads this flag and leaves the station's knife alone while it is set.
        working = true;
        SetAnimBool("Cut", true);
        at->SetWorkerWorking(true);
        ShowProp();
        GotoWork();
    } else {
        working = false;
        SetAnimBool("Cut", false);
        if (at) at->SetWorkerWorking(false);
        HideProps();
        StopWork();
    }
}

void CraftAI::Settarget(engine::GameObject* tar) {
    target = tar;
    state = State::Move;
}

void CraftAI::GotoWork() {
    // AIBehiever calls this each frame while working; the flag reduces that to one call per
    // change, so CraftGoToWork does not switch the knife or ask for a gather every frame.
    if (gotowork) return;
    if (Station* at = station.Get()) at->CraftGoToWork(true);
    gotowork = true;
}

void CraftAI::StopWork() {
    if (!gotowork) return;
    if (Station* at = station.Get()) at->CraftGoToWork(false);
    gotowork = false;
}

void CraftAI::AnimHaptic() {
    if (Station* at = station.Get()) at->ShakeFoodByCutting(true);
}

void CraftAI::显示粒子() {
    engine::GameObject* effect = 升级特效.Get();
    if (!effect) return;
    // An effect that is already active would see no change from a second SetActive(true), so it is
    // switched off first.
    effect->SetActive(false);
    effect->SetActive(true);
}

void CraftAI::SetAnimBool(const char* name, bool value) {
    if (engine::Animator* a = anim.Get()) a->SetBool(name, value);
}

void CraftAI::ShowProp() {
    if (engine::GameObject* prop = (cut ? dao : ganmianhzang).Get()) prop->SetActive(true);
}

void CraftAI::HideProps() {
    if (engine::GameObject* knife = dao.Get()) knife->SetActive(false);
    if (engine::GameObject* pin = ganmianhzang.Get()) pin->SetActive(false);
}

}  // namespace game
