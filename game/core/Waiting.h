#pragma once
// The progress ring: a screen-space widget under the UI root that follows an
// object in the 3D scene, 4.2 units above it. A station's ring shows how far
// its product has come; the player's ring is an invisible countdown for a box
// pick that tells the carry stack when the time is up.

#include <functional>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class Animator;
class UIImage;
}  // namespace engine

namespace game {


class Waiting : public engine::Component {
public:
    /// The object followed.
    engine::Ref<engine::GameObject> target;
    /// Fire effect shown while the player speeds up a station; template.
    engine::Ref<engine::GameObject> fires;
    /// The radial fill; its fill amount is the progress 0..1; template.
    engine::Ref<engine::UIImage> fillImg;
    /// The timer mode is running.
    bool loading = false;
    /// The ring belongs to a station.
    bool stationLoad = false;
    /// Timer mode: seconds elapsed.
    float curtime = 0.0f;
    /// Timer mode: seconds to run.
    float tartime = 0.0f;
    /// Timer mode: called once when the time is up (the carry stack's box pick).
    std::function<void()> whenTimeUp;
    /// The station a station ring belongs to.
    engine::Ref<engine::Component> station;
    /// The ring's animator, looked up at set-up (may be none).
    engine::Ref<engine::Animator> anim;

    /// Every frame: follow the target; advance the timer mode.
    void Update() override;

    /// Player ring: follows `tar`, calls `timeUp` at the end of each count; switched off, fill green.
    void Init(engine::GameObject* tar, std::function<void()> timeUp);
    /// Station ring: follows `tar`; switched off, fill green.
    void InitStation(engine::GameObject* tar, engine::Component* owner);
    /// Station mode, every cooking frame: shows `fill` (0..1), off at 1; fire while `speeder`.
    void LoadNowByStation(float fill, bool speeder);
    /// Timer mode: counts `t` seconds, then calls whenTimeUp once; `show` false runs it unseen.
    void LoadNow(float t, bool show);
    /// Stops the timer mode.
    void Pause() { loading = false; }
    /// Resumes the timer mode.
    void GoOn() { loading = true; }

    /// Height above the target's world position at which the ring sits, world units.
    static constexpr float kAboveTarget = 4.2f;

private:
    void SwitchOff();
    void FollowTarget();
    bool ScreenPoint(const glm::vec3& world, glm::vec3& screen) const;
};

}  // namespace game
