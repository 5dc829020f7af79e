/*
 * Turns the stored stick deflection into movement once per physics step. Move and StopMove only
 * record input; FixedUpdate reads it, takes a direction from the camera, moves the body and sets
 * the animation flags. Two timers started in Awake run beside this, one saving the position and
 * one refreshing the speed, and neither looks at the freeze flag. The components fetched in Awake
 * are checked for null at each use.
 */
#include "game/player/PlayerController.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/camera/Camera.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/scene/Transform.h"
#include "game/core/GameServices.h"
#include "game/core/SaveKeys.h"
#include "game/core/SaveManager.h"
#include "game/player/PickManager.h"
#include "game/core/Level.h"

namespace game {

namespace {

// Shorter than this, a direction has no meaning and normalises to zero.
constexpr float kShortest = 0.00001f;

// The length test comes before the division, so a zero vector gives zero rather than NaN. (3, 0,
// 4) has length 5 and gives (0.6, 0, 0.8).
glm::vec3 NormalisedOrZero(const glm::vec3& v) {
    const float length = glm::length(v);
    return length < kShortest ? glm::vec3(0.0f) : v / length;
}

// Normalising after dropping y keeps camera pitch from shortening the axis: (0, -0.8, 0.6) becomes
// (0, 0, 1). A vertical axis gives zero.
glm::vec3 Flat(glm::vec3 v) {
    v.y = 0.0f;
    return NormalisedOrZero(v);
}

}  // namespace

void PlayerController::Awake() {
    if (!Prefs(*this).HasKey(keys::kPlayerX)) SavePlayerPos();
    pickManager = GetObject().GetComponent<PickManager>();
    rigbody = GetObject().GetComponent<engine::Rigidbody>();
    anim = GetObject().GetComponent<engine::Animator>();
    Level::Of(*this).Register(*this);
    // Timers look methods up by name, so both strings must match those in
    // RegisterPlayerComponents.
    InvokeRepeating("SavePlayerPos", 1.0, 1.0);
    InvokeRepeating("刷新数据", 1.0, 0.5);
}

void PlayerController::FixedUpdate() {
    // Leaving here also skips the animation writes, so the "Walk" value set by Fraze or
    // StopByFraze stays in force.
    if (fraze) return;
    const glm::vec3 d = GetDesiredMovement(_verticalMovement, _horizontalMovement);
    engine::Transform& t = GetTransform();
    // Without input d is zero and gives no heading, so the avatar keeps facing the way it last
    // walked.
    if (_horizontalMovement != 0.0f || _verticalMovement != 0.0f) t.LookAt(t.Position() + d);
    const float step = static_cast<float>(GetScene().FixedDeltaTime());
    MoveBody(d * speed * step);

    // Direction and speed take any deflection; the walk animation wants a little more.
    const bool walking =
        std::fabs(_horizontalMovement) > kWalkThreshold || std::fabs(_verticalMovement) > kWalkThreshold;
    PickManager* pm = pickManager.Get();
    const bool holding = pm && pm->hold;
    SetAnimBool("Hold", holding);
    SetAnimBool(holding ? "HoldWalk" : "Walk", walking);
}

void PlayerController::Move(glm::vec2 newMovement) {
    move = true;
    if (PickManager* pm = pickManager.Get()) pm->move = true;
    _horizontalMovement = newMovement.x;
    _verticalMovement = newMovement.y;
}

void PlayerController::StopMove() {
    move = false;
    if (PickManager* pm = pickManager.Get()) pm->move = false;
    _horizontalMovement = 0.0f;
    _verticalMovement = 0.0f;
}

// The stick values are kept, so once the flag is cleared movement resumes with the last reported
// deflection.
void PlayerController::Fraze() {
    fraze = true;
    SetAnimBool("Walk", true);
}

void PlayerController::StopByFraze() { SetAnimBool("Walk", false); }

void PlayerController::ShowRunEfx() {
    if (!move || !runEfx || !efxpos) return;
    engine::GameObject& puff = GetScene().Instantiate(*runEfx, &efxpos->GetTransform());
    puff.GetTransform().SetLocalPosition(glm::vec3(0.0f));
    puff.GetTransform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    GetScene().Destroy(puff, 2.0);
}

void PlayerController::SavePlayerPos() {
    engine::PreferenceStore& prefs = Prefs(*this);
    const glm::vec3 p = GetTransform().Position();
    // Yaw as a turn in 0..360 degrees.
    float yaw = std::fmod(GetTransform().EulerAngles().y, 360.0f);
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here, while 450 has already
    // become 90.
    if (yaw < 0.0f) yaw += 360.0f;
    prefs.SetFloat(keys::kPlayerX, p.x);
    prefs.SetFloat(keys::kPlayerZ, p.z);
    prefs.SetFloat(keys::kPlayerYaw, yaw);
}

void PlayerController::刷新数据() { speed = UpgradedSpeed(); }

glm::vec3 PlayerController::GetDesiredMovement(float inputForward, float inputRight) const {
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    MainCameraAxes(right, forward);
    const glm::vec3 r = Flat(right);
    const glm::vec3 f = Flat(forward);
    // Normalising the sum keeps diagonals from being faster: on the world axes, input (1, 1) gives
    // about (0.71, 0, 0.71).
    return NormalisedOrZero(f * inputForward + r * inputRight);
}

// --- calls into other subsystems ------------------------------------------------------

float PlayerController::UpgradedSpeed() const {
    SaveManager* save = Level::Of(*this).Save();
    return save ? save->GetValue(UpgradeStat::PlayerSpeed, -1) : speed;
}

void PlayerController::MoveBody(const glm::vec3& displacement) {
    if (engine::Rigidbody* body = rigbody.Get()) {
        body->MovePosition(body->Position() + displacement);
        // Clearing the velocity leaves the displacement as the step's only intended motion, with
        // no drift carried over.
        body->SetVelocity(glm::vec3(0.0f));
        return;
    }
    // An avatar without a body (a bare test figure) is placed directly.
    GetTransform().SetPosition(GetTransform().Position() + displacement);
}

void PlayerController::SetAnimBool(const char* name, bool value) {
    if (engine::Animator* a = anim.Get()) a->SetBool(name, value);
}

bool PlayerController::MainCameraAxes(glm::vec3& right, glm::vec3& forward) const {
    // Without a main camera the stick maps onto the world axes.
    engine::Camera* camera = engine::Camera::Main(GetScene());
    // Both outputs stay untouched here, so the caller's preset world axes remain valid and it can
    // ignore the result.
    if (!camera) return false;
    right = camera->GetTransform().Right();
    forward = camera->GetTransform().Forward();
    return true;
}

}  // namespace game
