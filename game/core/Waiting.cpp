/*
 * Drives a ring that follows a scene object on screen and shows either a value handed to it or its
 * own countdown. Init or InitStation sets the target and leaves the ring switched off. A station
 * then pushes its fill through LoadNowByStation, while LoadNow starts a count that Update advances
 * to its end. The target is followed in both modes, since Update does that before it looks at the
 * timer.
 */
#include "game/core/Waiting.h"

#include "engine/anim/Animator.h"
#include "engine/camera/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIImage.h"
#include "game/core/GameServices.h"

namespace game {

namespace {

const glm::vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
// The timer sums float frame times; this keeps a 0.1 s timer at 120 frames a
// second from running one frame long through rounding.
constexpr float kTimeTolerance = 1e-5f;

}  // namespace

void Waiting::Init(engine::GameObject* tar, std::function<void()> timeUp) {
    anim = GetObject().GetComponentInChildren<engine::Animator>(true);
    target = tar;
    whenTimeUp = std::move(timeUp);
    SwitchOff();
    if (engine::UIImage* fill = fillImg.Get()) fill->color = kGreen;
}

void Waiting::InitStation(engine::GameObject* tar, engine::Component* owner) {
    station = owner;
    stationLoad = true;
    anim = GetObject().GetComponentInChildren<engine::Animator>(true);
    target = tar;
    SwitchOff();
    if (engine::UIImage* fill = fillImg.Get()) fill->color = kGreen;
}

// The fill is read back from the image, so switching off depends on what the image holds; with no
// image the ring stays on. Leaving the scale at zero lets the next lower fill grow the ring from
// nothing.
void Waiting::LoadNowByStation(float fill, bool speeder) {
    engine::GameObject& ring = GetObject();
    engine::Tween::Scale(ring, 1.0f, 0.1);
    ring.SetActive(true);
    if (engine::UIImage* image = fillImg.Get()) {
        image->SetFillAmount(fill);
        if (image->FillAmount() >= 1.0f) {
            ring.SetActive(false);
            ring.GetTransform().SetLocalScale(glm::vec3(0.0f));
        }
    }
    if (engine::GameObject* fire = fires.Get()) fire->SetActive(speeder);
}

void Waiting::LoadNow(float t, bool show) {
    engine::GameObject& ring = GetObject();
    if (show)
        engine::Tween::Scale(ring, 1.0f, 0.0);
    else
        ring.GetTransform().SetLocalScale(glm::vec3(0.0f));  // runs unseen, as a plain timer
    ring.SetActive(true);
    curtime = 0.0f;
    tartime = t;
    loading = true;
}

void Waiting::Update() {
    FollowTarget();
    if (!loading) return;
    curtime += DeltaTime(*this);
    // A zero duration would divide by zero, so it shows a full ring and ends on this same update.
    if (engine::UIImage* image = fillImg.Get()) image->SetFillAmount(tartime > 0.0f ? curtime / tartime : 1.0f);
    if (curtime + kTimeTolerance < tartime) return;
    loading = false;
    // A station ring never receives a callback from InitStation, and calling an empty
    // std::function would throw.
    if (whenTimeUp) whenTimeUp();
    curtime = 0.0f;
    SwitchOff();
    GetTransform().SetLocalScale(glm::vec3(0.0f));
}

void Waiting::SwitchOff() { GetObject().SetActive(false); }

void Waiting::FollowTarget() {
    engine::GameObject* followed = target.Get();
    if (!followed) return;  // a ring whose target is gone stays where it is
    glm::vec3 screen;
    // The height is added in world space before projection, so its size on screen depends on the
    // camera.
    if (ScreenPoint(followed->GetTransform().Position() + glm::vec3(0.0f, kAboveTarget, 0.0f), screen))
        GetTransform().SetPosition(screen);
}

bool Waiting::ScreenPoint(const glm::vec3& world, glm::vec3& screen) const {
    engine::Camera* camera = engine::Camera::Main(GetScene());
    if (!camera) return false;
    screen = camera->WorldToScreenPoint(world);
    return true;
}

}  // namespace game
