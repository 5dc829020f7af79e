/*
 * Lays out the scene's canvases for the screen size and walks their graphics in one order shared
 * by drawing and hit-testing. Sync compares the current size with appliedSize, the size the layout
 * was last made for, and re-anchors everything when they differ. It runs on input, after
 * SetScreenSize and before each walk, so a size written straight to ScreenService is picked up
 * too. Layers are then walked from the lowest sorting order up, parents before children.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGraphic.h"

namespace engine {

namespace {
// Infinite, NaN and sub-pixel sizes are refused, so a layout is never recomputed from them.
bool UsableSize(const glm::vec2& s) { return std::isfinite(s.x) && std::isfinite(s.y) && s.x >= 1.0f && s.y >= 1.0f; }
}  // namespace

// Runs first in every stage, so the rest of the frame sees the current screen.
UISystem::UISystem(Scene& scene) : SceneSystem(scene, -100) {
    // Starting with the current size as applied means the first Sync moves nothing unless the size
    // changes in between.
    appliedSize = ScreenSize();
    localSize = appliedSize;
}

glm::vec2 UISystem::ScreenSize() const {
    if (Runtime* runtime = GetScene().GetRuntime()) return runtime->Service<ScreenService>().size;
    return localSize;
}

bool UISystem::SetScreenSize(const glm::vec2& pixels) {
    if (!UsableSize(pixels)) return false;
    if (Runtime* runtime = GetScene().GetRuntime())
        runtime->Service<ScreenService>().size = pixels;
    else
        localSize = pixels;
    Sync();
    return true;
}

void UISystem::Input(double) { Sync(); }

void UISystem::Sync() {
    glm::vec2 now = ScreenSize();
    // An unusable size leaves the layout and appliedSize as they are, so the next usable one is
    // still compared with the size last laid out.
    if (now == appliedSize || !UsableSize(now)) return;
    glm::vec2 old = appliedSize;
    appliedSize = now;
    ApplyScreenSize(old, now);
}

void UISystem::ApplyScreenSize(const glm::vec2& oldSize, const glm::vec2& newSize) {
    // Every UI object keeps its anchored position, inactive panels included.
    std::vector<std::pair<ObjectId, glm::vec2>> anchored;
    std::vector<Canvas*> roots;
    for (const auto& object : GetScene().Objects()) {
        if (object->IsDestroying()) continue;
        Canvas* root = Canvas::RootCanvasOf(*object);
        if (!root) continue;
        if (&root->GetObject() == object.get())
            roots.push_back(root);
        else
            anchored.emplace_back(object->Id(), UIRect::AnchoredPositionOf(*object, oldSize));
    }
    // Anchored positions had to be read with the old size before this point. Writing them back
    // with the new size moves the widgets: one anchored to the right edge at x = -40 goes from
    // local x 500 to 560 when its centred canvas grows from 1080 to 1200 units wide.
    for (Canvas* c : roots) c->PlaceForScreen(newSize);
    // The order of objects does not matter, since each reference point depends on the parent's
    // size and pivot, not on its position. Ids are resolved again, so an object gone by now is
    // skipped.
    for (const auto& [id, position] : anchored)
        if (auto* object = static_cast<GameObject*>(Object::Resolve(id)))
            UIRect::SetAnchoredPositionOf(*object, position, newSize);
}

void UISystem::AddCanvas(Canvas& canvas) {
    // A canvas listed twice would have its graphics walked twice; adding it again keeps its first
    // place in the order.
    if (std::find(canvases.begin(), canvases.end(), canvas.Id()) == canvases.end()) canvases.push_back(canvas.Id());
}

void UISystem::RemoveCanvas(Canvas& canvas) {
    canvases.erase(std::remove(canvases.begin(), canvases.end(), canvas.Id()), canvases.end());
}

void UISystem::SortedCanvases(std::vector<Canvas*>& out) const {
    out.clear();
    for (ObjectId id : canvases) {
        // The cast relies on AddCanvas being the only place that puts ids in this list.
        auto* c = static_cast<Canvas*>(Object::Resolve(id));
        if (!c || !c->IsActiveAndEnabled() || c->GetObject().IsDestroying() || !c->IsLayer()) continue;
        // A nested layer shows only while the canvas that lays it out does.
        const Canvas* root = Canvas::RootCanvasOf(c->GetObject());
        if (root && root != c && !root->IsActiveAndEnabled()) continue;
        out.push_back(c);
    }
    // Stability matters: canvases with equal sorting orders keep the order they were enabled in,
    // so the later one is on top.
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

namespace {

// A nested canvas with its own sorting is walked as a layer of its own, not inside its parent's.
bool OwnLayer(const GameObject& object) {
    const Canvas* c = object.GetComponent<Canvas>();
    return c && c->Enabled() && c->overrideSorting;
}

// `group` is the layer's child the object hangs under (null for the layer object itself).
template <class Visit>
void WalkObject(GameObject& object, Visit& visit, const Canvas& layer, const GameObject* group) {
    // An inactive object ends the walk for its whole subtree.
    if (!object.ActiveInHierarchy() || object.IsDestroying()) return;
    // The layer's own object must be exempt from the next test, or a nested layer would skip
    // itself and draw nothing.
    const bool layerRoot = &object == &layer.GetObject();
    if (!layerRoot && OwnLayer(object)) return;
    // The layer's direct child starts a group and everything deeper inherits it: in layer, card,
    // label, both card and label get card.
    const GameObject* mine = layerRoot ? nullptr : group ? group : &object;
    for (const auto& c : object.Components())
        if (auto* g = dynamic_cast<UIGraphic*>(c.get()); g && g->Enabled()) visit(*g, layer, mine);
    // Children come after their parent's graphics and in sibling order, so later siblings cover
    // earlier ones.
    for (Transform* child : object.GetTransform().Children()) WalkObject(child->GetObject(), visit, layer, mine);
}

}  // namespace

template <class Visit>
void UISystem::Walk(Visit&& visit) {
    // Brings the layout up to date first, so that rects and matrices match the current screen.
    Sync();
    // Canvases are gathered first; a visit must not enable or disable canvases.
    SortedCanvases(canvasScratch);
    // The list is a shared member, so a visit must not start another walk: that would refill it
    // during this loop.
    for (Canvas* c : canvasScratch) WalkObject(c->GetObject(), visit, *c, nullptr);
}

UIGraphic* UISystem::Raycast(const glm::vec2& pixels) {
    UIGraphic* top = nullptr;
    Walk([&](UIGraphic& g, const Canvas&, const GameObject*) {
        // Later graphics are drawn on top, so each new hit replaces the one before and the last
        // one wins.
        if (g.raycastTarget && g.ContainsScreenPoint(pixels)) top = &g;
    });
    return top;
}

UIButton* UISystem::ButtonAt(const glm::vec2& pixels) {
    UIGraphic* hit = Raycast(pixels);
    if (!hit) return nullptr;
    // Climbs from the hit graphic to the root. A disabled button is passed over in favour of one
    // further up, but a non-interactable one is returned and ends the search.
    for (Transform* t = &hit->GetTransform(); t; t = t->Parent())
        for (const auto& c : t->GetObject().Components())
            if (auto* b = dynamic_cast<UIButton*>(c.get()); b && b->IsActiveAndEnabled()) return b;
    return nullptr;
}

UIButton* UISystem::Click(const glm::vec2& pixels) {
    UIButton* button = ButtonAt(pixels);
    // The button is returned even when Click refuses to run its bindings, so a caller cannot tell
    // from the result whether they ran.
    if (button) button->Click();
    return button;
}

void UISystem::CollectDrawList(std::vector<UIDrawItem>& out) {
    Walk([&](UIGraphic& g, const Canvas& layer, const GameObject* group) {
        // The matrix and rect are copied at this moment, and items are added after what the
        // caller's list already holds.
        out.push_back({&g, g.GetTransform().LocalToWorld(), g.Rect(), layer.sortingOrder, group});
    });
}

}  // namespace engine
