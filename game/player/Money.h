#pragma once
// A cash pickup: a bill a customer left on a table. Collected, it jumps up and
// flies to the chef, crediting the wallet 0.15 s after contact, or it is taken
// out of play and moved onto the chef's back (PickManager::FlyToBack).

#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/time/Routine.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace game {

class Money : public engine::Component {
public:
    /// The bill has been collected (its flight has started).
    bool canadd = false;
    /// The bill's collider; template.
    engine::Ref<engine::Collider> col;
    /// The bill's rigid body; gravity acts on it until it is collected; template.
    engine::Ref<engine::Rigidbody> rig;

    /// Collects the bill once: a jump, a flight to `tar`, the wallet credited.
    void FlyToPlayer(engine::GameObject& tar);
    /// The routine FlyToPlayer starts.
    engine::Routine JumpFly(engine::Ref<engine::GameObject> tar);
    /// Takes the bill out of play before it goes onto the back.
    void Stop();
    /// The bill joins (leaves) its level's bills while it is active.
    void OnEnable() override;
    void OnDisable() override;

    /// Seconds of the jump before the flight (and the credit).
    static constexpr double kJumpSeconds = 0.15;
    /// Seconds of the flight; the bill is destroyed when it ends.
    static constexpr double kFlySeconds = 0.2;

private:
    // Calls into other subsystems, one place each.
    std::int64_t BillValue() const;
    void Credit();
};

}  // namespace game
