#pragma once
// A customer: joins one table's queue, walks on the navigation mesh to the
// stand position the table gives it, and waits there facing the table. A
// "Sushi" plate on the belt that touches it is taken, eaten for 3 s and paid
// for with a stack of bills on the nearest table top; then it walks back to
// where it was created and disappears. Waiting too long (places 1 to 4) or
// being pushed off its place makes it give up and walk back without paying.
//
// A customer that ate is its table's last eater until its bills have been
// collected: back at its spawn point it switches its object off and waits
// (state WaitDie) until the table releases it. That wait is a routine, since
// routines keep running on inactive objects while per-frame hooks do not.

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/time/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {
class Animator;
class Collider;
class NavMeshAgent;
class Template;
}  // namespace engine

namespace game {

class CustomerManager;
class LinkDesk;
class RandomFace;

class CustomerAI : public engine::Component {
public:
    enum class State {
        Idle = 0,     ///< standing at its place
        Move = 1,     ///< walking to its place
        Back = 2,     ///< walking back to where it was created
        WaitDie = 3,  ///< back, switched off, waiting for its table to release it
    };

    State state = State::Idle;
    /// The bill template (a Money object tagged "Money"). Template data.
    const engine::Template* cashPrefab = nullptr;
    /// The face emote template (RandomFace). Template data.
    const engine::Template* facePrefab = nullptr;
    /// The table's facing position, looked at while waiting.
    engine::Ref<engine::GameObject> targetlook;
    /// The customer's own agent.
    engine::Ref<engine::NavMeshAgent> navMeshAgent;
    /// Animation parameters "walk" (bool), "eat" (bool), "engry" (trigger).
    engine::Ref<engine::Animator> anim;
    /// The spawner.
    engine::Ref<CustomerManager> customerManager;
    /// Walking speed, units per second.
    float speed = 0.0f;
    /// Waiting time at the current place, seconds.
    float t = 0.0f;
    /// Waiting time after which it gives up, seconds.
    float maxtime = 0.0f;
    /// Waiting time after which it turns angry, seconds.
    float engrytime = 0.0f;
    /// Standing at its place and ready to take a plate.
    bool canEat = false;
    /// Initialised; further Init calls are ignored.
    bool havetarget = false;
    /// Has taken a plate or has left unhappy; neither can happen again.
    bool eating = false;
    /// 0.3 s have passed since Init.
    bool ok = false;
    /// The angry reaction has been shown.
    bool engry = false;
    /// The table has assigned it a place at least once.
    bool initWalk = false;
    /// Where it was created; it leaves towards this point.
    glm::vec3 backpos{0.0f};
    /// Where it stopped on reaching its place.
    glm::vec3 standpos{0.0f};
    /// Where its plate and bills go.
    glm::vec3 moneypos{0.0f};
    /// The stand position it was sent to.
    glm::vec3 target{0.0f};
    /// Parent of its bills.
    engine::Ref<engine::GameObject> cashpool;
    /// Its face emote; destroyed with the customer.
    engine::Ref<RandomFace> face;
    /// Its table.
    engine::Ref<LinkDesk> linkDesk;
    /// Place number at the table: 1 = front.
    int curIndex = 0;
    /// Value of the plate it took.
    int foodValue = 0;

    /// Distance to a stand position that counts as arrived, world units.
    static constexpr float kArriveDistance = 0.25f;
    /// Pushed further than this from where it stopped, it gives up, world units.
    static constexpr float kPushedDistance = 1.2f;
    /// Distance to the spawn point that counts as back, world units.
    static constexpr float kBackDistance = 1.0f;
    /// Seconds of eating.
    static constexpr double kEatSeconds = 3.0;
    /// Vertical gap between stacked bills, world units.
    static constexpr float kBillGap = 0.25f;

    /// Joins the table's queue and sets patience and anger; ignored after the first call.
    /// targetLok, cashpool and uiPool may be null (then nothing is looked at / parented).
    void Init(CustomerManager& manager, float speed, engine::GameObject* targetLok, engine::GameObject* cashpool,
              engine::GameObject* uiPool, float maxtime, LinkDesk& linkDesk);
    /// Scheduled "SetOk" 0.3 s after Init: the agent goes on, the customer acts.
    void SetOk();
    /// Sends it to a stand position with place number index (1-based); the same target is
    /// ignored, and so is every call once it is walking back (it has paid or given up).
    void MoveToNewPos(const glm::vec3& tar, int index);
    /// Gives up (unless it has taken a plate): leaves the queue and walks back.
    void Errorback();
    /// The state step, every frame while ok and initWalk.
    void AIBehiever();

    void Update() override;
    /// The plate check: takes the first "Sushi" plate that touches it while it can eat.
    void OnTriggerStay(engine::Collider& other) override;
    /// Destroys its face emote with it.
    void OnDestroy() override;

    /// Takes the plate, throws it onto the table, eats, then pays and leaves.
    engine::Routine EatOver(engine::Ref<engine::GameObject> obj);
    /// Creates count bills stacked kBillGap apart at moneypos, one a frame.
    engine::Routine SpawnCashAroundHead(int count);
    /// Back at its spawn point as its table's last eater: waits, inactive, until released.
    engine::Routine WaitDie();

    /// Throws food onto a table top (world space, arc 2.5, lands at 1.25).
    void ThrowAnim(engine::GameObject& food, const glm::vec3& target, float time);
    /// The arc point at parameter t (see game::Throw).
    static glm::vec3 Throw(const glm::vec3& start, const glm::vec3& end, float height, float t);

    /// Vectors closer than this squared distance count as equal.
    static bool SameSpot(const glm::vec3& a, const glm::vec3& b);

private:
    engine::Tween turn;
    // The point the running or finished turn faces; a turn starts once per stand.
    bool turnStarted = false;
    glm::vec3 turnedTo{0.0f};
    void SetWalk(bool on);
    void Die();
    // Calls into the game manager, one place each.
    glm::vec3 NearestTableTop(const glm::vec3& from) const;
    int PaymentMultiplier() const;
};

}  // namespace game
