/*
 * Computes UI rectangles from anchors, pivots and size deltas, and converts between anchored,
 * local and screen positions. Sizes are not cached: SizeOf climbs the parents on each call until
 * it meets a root canvas or an object with no parent. Anchored positions are the local position
 * minus AnchorReference, so the getter and setter agree only when both use the same screen size.
 * The overloads without a size take the current one from UISystem.
 */
#include "engine/ui/UIRect.h"

#include <cmath>
#include <glm/mat4x4.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {

// The defaults must match those of UIRect, since they stand in for objects that have none.
struct Placement {
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 sizeDelta{100.0f};
};

Placement PlacementOf(const GameObject& object) {
    Placement p;
    if (const UIRect* r = object.GetComponent<UIRect>()) {
        p.anchorMin = r->anchorMin;
        p.anchorMax = r->anchorMax;
        p.pivot = r->pivot;
        p.sizeDelta = r->sizeDelta;
    }
    return p;
}

// Null for a nested canvas too, which is therefore laid out by its anchors like any other element.
const Canvas* OwnRootCanvas(const GameObject& object) {
    const Canvas* c = object.GetComponent<Canvas>();
    return c && c->IsRootCanvas() ? c : nullptr;
}

// A root canvas is centred on its pivot whatever its UIRect says, in keeping with SizeOf, which
// ignores that UIRect as well.
glm::vec2 PivotOf(const GameObject& object) {
    return OwnRootCanvas(object) ? glm::vec2(0.5f) : PlacementOf(object).pivot;
}

// Where the object's anchors put its pivot in the parent's local space, before the anchored position.
glm::vec2 AnchorReference(const GameObject& object, const glm::vec2& screen) {
    const Transform* parent = object.GetTransform().Parent();
    if (!parent || OwnRootCanvas(object)) return glm::vec2(0.0f);
    const GameObject& p = parent->GetObject();
    glm::vec2 parentSize = UIRect::SizeOf(p, screen);
    // Local space has its origin at the parent's pivot, so a centred 1080 × 1920 parent has its
    // lower-left corner at (-540, -960).
    glm::vec2 parentMin = -PivotOf(p) * parentSize;
    Placement own = PlacementOf(object);
    // The pivot picks a point between the anchors: anchors 0.25 and 0.75 with pivot 0 give 0.25,
    // with pivot 0.5 give 0.5. In the 1080 × 1920 parent, both anchors at (1, 1) give the
    // reference (540, 960).
    glm::vec2 fraction = own.anchorMin + (own.anchorMax - own.anchorMin) * own.pivot;
    return parentMin + parentSize * fraction;
}

glm::vec2 CurrentScreen(const GameObject& object) { return object.GetScene().System<UISystem>().ScreenSize(); }

}  // namespace

void UIRect::Awake() {
    // Needs only the parent's size and pivot, not its position, so it does not matter whether the
    // parent has been moved into place yet. Without a given value the local position is left
    // alone.
    if (initialAnchoredPosition.given) SetAnchoredPosition(initialAnchoredPosition.value);
}

glm::vec2 UIRect::Size() const { return SizeOf(GetObject()); }
UIRectangle UIRect::LocalRect() const { return LocalRectOf(GetObject()); }
glm::vec2 UIRect::AnchoredPosition() const { return AnchoredPositionOf(GetObject()); }
void UIRect::SetAnchoredPosition(const glm::vec2& position) { SetAnchoredPositionOf(GetObject(), position); }
glm::vec2 UIRect::ScreenPosition() const { return glm::vec2(GetTransform().Position()); }

void UIRect::SetScreenPosition(const glm::vec2& pixels) {
    Transform& t = GetTransform();
    // Only x and y are replaced; the depth stays as it was.
    t.SetPosition(glm::vec3(pixels, t.Position().z));
}

glm::vec2 UIRect::SizeOf(const GameObject& object) { return SizeOf(object, CurrentScreen(object)); }

glm::vec2 UIRect::SizeOf(const GameObject& object, const glm::vec2& screenPixels) {
    if (const Canvas* c = OwnRootCanvas(object)) return c->SizeFor(screenPixels);
    Placement own = PlacementOf(object);
    const Transform* parent = object.GetTransform().Parent();
    glm::vec2 parentSize = parent ? SizeOf(parent->GetObject(), screenPixels) : glm::vec2(0.0f);
    // Anchors 0 to 1 under a 1080 wide parent with a size delta of -40 give 1040. Without a parent
    // the size is the size delta alone.
    return parentSize * (own.anchorMax - own.anchorMin) + own.sizeDelta;
}

UIRectangle UIRect::LocalRectOf(const GameObject& object) {
    glm::vec2 size = SizeOf(object);
    return {-PivotOf(object) * size, size};
}

glm::vec2 UIRect::AnchoredPositionOf(const GameObject& object) {
    return AnchoredPositionOf(object, CurrentScreen(object));
}

glm::vec2 UIRect::AnchoredPositionOf(const GameObject& object, const glm::vec2& screenPixels) {
    return glm::vec2(object.GetTransform().LocalPosition()) - AnchorReference(object, screenPixels);
}

void UIRect::SetAnchoredPositionOf(GameObject& object, const glm::vec2& position) {
    SetAnchoredPositionOf(object, position, CurrentScreen(object));
}

void UIRect::SetAnchoredPositionOf(GameObject& object, const glm::vec2& position, const glm::vec2& screenPixels) {
    if (OwnRootCanvas(object)) return;  // the UI system places root canvases
    Transform& t = object.GetTransform();
    glm::vec2 local = AnchorReference(object, screenPixels) + position;
    t.SetLocalPosition(glm::vec3(local, t.LocalPosition().z));
}

void UIRect::ScreenCornersOf(const GameObject& object, glm::vec2 (&corners)[4]) {
    UIRectangle r = LocalRectOf(object);
    glm::mat4 m = object.GetTransform().LocalToWorld();
    // This order is part of the contract: clockwise from the lower left, before any rotation or
    // mirroring.
    const glm::vec2 local[4] = {r.min, {r.min.x, r.Max().y}, r.Max(), {r.Max().x, r.min.y}};
    for (int i = 0; i < 4; ++i) corners[i] = glm::vec2(m * glm::vec4(local[i], 0.0f, 1.0f));
}

bool UIRect::ContainsScreenPoint(const GameObject& object, const glm::vec2& pixels) {
    // UI lies in planes facing the screen: invert the 2D part of the placement.
    glm::mat4 m = object.GetTransform().LocalToWorld();
    // glm indexes by column first, so m[1][0] is how much local y adds to screen x.
    float a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
    float det = a * d - b * c;
    if (!(std::abs(det) > 1e-12f)) return false;  // scaled to nothing (or NaN): nothing to hit
    glm::vec2 q = pixels - glm::vec2(m[3][0], m[3][1]);
    // Inverse of the 2 × 2 part. With scale 2, origin (100, 100) and point (140, 120), q is (40,
    // 20), det is 4 and local is (20, 10).
    glm::vec2 local{(d * q.x - b * q.y) / det, (-c * q.x + a * q.y) / det};
    return LocalRectOf(object).Contains(local);
}

}  // namespace engine
