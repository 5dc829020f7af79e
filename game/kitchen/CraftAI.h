#pragma once
// A hired worker: belongs to one station for the whole level. It walks the
// navigation mesh from where it was created to the station's work position,
// turns to the station and then works it whenever the station can work,
// playing the cutting animation with a prop in its hands. It never carries
// items: it only adds work to the station's cooking cycle. The station is told
// only about changes (once when the worker starts, once when it stops).

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class Animator;
class NavMeshAgent;
}  // namespace engine

namespace game {

class Station;

class CraftAI : public engine::Component {
public:
    enum class State { Work = 0, Move = 1 };

    // --- fields, in the game's order ---------------------------------------------
    /// Current behaviour.
    State state = State::Work;
    /// Where to walk: the station's workpos.
    engine::Ref<engine::GameObject> target;
    /// Knife prop, held at cutting stations; template.
    engine::Ref<engine::GameObject> dao;
    /// Rolling-pin prop, held at assembling stations; template.
    engine::Ref<engine::GameObject> ganmianhzang;
    /// Walks the navigation mesh; found by Init on this object.
    engine::Ref<engine::NavMeshAgent> navMeshAgent;
    /// The character's animator ("Walk", "Cut"); found by Init.
    engine::Ref<engine::Animator> anim;
    /// The station worked.
    engine::Ref<Station> station;
    /// Walking speed, units per second (3.4 for every worker).
    float speed = 0.0f;
    /// Init has run; later calls are ignored.
    bool havett = false;
    /// The worker acts (set 0.5 s after Init).
    bool ok = false;
    /// The worker has reached its post.
    bool inworkpos = false;
    /// The worker is working the station now.
    bool working = false;
    /// Cutting station: hold the knife (else the rolling pin).
    bool cut = false;
    /// The station has been told that the worker works.
    bool gotowork = false;
    /// Point faced at the post: the station's position with height 0, world units.
    glm::vec3 worklook{0.0f};
    /// Effect replayed when the worker is upgraded; template.
    engine::Ref<engine::GameObject> 升级特效;

    // --- operations -----------------------------------------------------------------
    /// Sets the worker up for `owner`, walking at `walkSpeed` to `tar`; `cutting` picks
    /// the knife. Switches navigation off until SetOk, 0.5 s later. Once only.
    void Init(Station* owner, float walkSpeed, engine::GameObject* tar, bool cutting);
    /// Navigation on; the worker starts acting.
    void SetOk();
    /// Runs AIBehiever once ok.
    void Update() override;
    /// The state machine: walk to the post, then work while the station can work.
    void AIBehiever();
    /// working.
    bool IsWorking() const { return working; }
    /// Walks to `tar` (state Move).
    void Settarget(engine::GameObject* tar);
    /// Tells the station once that the worker starts working.
    void GotoWork();
    /// Tells the station once that the worker stops working.
    void StopWork();
    /// Chop (animation event of the cutting animation): the station's muted splash.
    void AnimHaptic();
    /// Restarts the upgrade effect (chef-upgrade panel after a purchase).
    void 显示粒子();

    /// Distance to the target under which the worker is at its post, world units.
    static constexpr float kArriveDistance = 0.5f;
    /// Seconds from Init to SetOk.
    static constexpr double kSetOkDelay = 0.5;

private:
    void SetAnimBool(const char* name, bool value);
    /// The prop of the station's kind: the knife when cutting, else the rolling pin.
    void ShowProp();
    void HideProps();
};

}  // namespace game
