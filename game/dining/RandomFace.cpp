/*
 * Shows a random face picture over a customer: the four mood methods pass their sprite set to
 * Show, which draws for the chance and schedules Hide, while Update keeps the picture above the
 * target on screen.
 */
#include "game/dining/RandomFace.h"

#include "engine/camera/Camera.h"
#include "engine/ui/UIImage.h"
#include "game/core/GameServices.h"

namespace game {

void RandomFace::Init(engine::GameObject& tar) {
    target = &tar;
    Hide();
}

void RandomFace::Hide() {
    if (child) child->SetActive(false);
}

void RandomFace::Want(int range) { Show(wantsp, range, true); }
void RandomFace::Happy(int range) { Show(happysp, range, true); }
void RandomFace::Sad(int range, bool always) { Show(sadsp, range, !always); }
void RandomFace::Engry(int range, bool always) { Show(engrysp, range, !always); }

void RandomFace::Show(const std::vector<const engine::Sprite*>& set, int range, bool hideLater) {
    // The draw gives 0 to 99, so a range of 29 lets 30 values through; 99 or more always shows a
    // face and a negative range never does.
    engine::Random& rng = Rng(*this);
    // A failed draw leaves whatever is shown, and its pending hide, alone.
    if (rng.Range(0, 100) > range) return;
    Hide();
    // Drops the previous face's pending Hide. Otherwise a face shown at 8 s would vanish with the
    // first one's timer at 10 s instead of at 18 s.
    CancelInvoke();
    if (child) child->SetActive(true);
    // With an empty set the child is still shown, with whatever sprite it had before.
    if (faceImg && !set.empty()) faceImg->overrideSprite = set[rng.Range(0, static_cast<int>(set.size()))];
    if (hideLater) Invoke("Hide", kShowSeconds);
}

void RandomFace::Update() {
    if (!target) return;
    engine::Camera* cam = engine::Camera::Main(GetScene());
    if (!cam) return;
    glm::vec3 head = target->GetTransform().Position() + glm::vec3(0.0f, kHeadHeight, 0.0f);
    GetTransform().SetPosition(cam->WorldToScreenPoint(head));
}

}  // namespace game
