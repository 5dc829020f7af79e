#pragma once
// The scene's screen-space UI: the screen size, the canvases, what the
// front-end draws and which button a click lands on.
//
// The front-end sets the screen size (the window's drawable size in pixels;
// headless runs keep 1080 × 1920) and, every frame it draws, asks for the draw
// list: every active graphic in drawing order with the matrix from its local
// canvas units to screen pixels. Clicks are hit-tested against the same order
// backwards, so the topmost raycast target wins and passes the click to the
// nearest enabled UIButton on it or above it; a graphic without a button
// swallows the click, as a panel's background does.
//
// With a runtime the screen size is kept per run (ScreenService), so the next
// scene starts with it; a bare test scene keeps its own.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneSystem.h"
#include "engine/ui/UIRect.h"

namespace engine {

class Canvas;
class GameObject;
class UIButton;
class UIGraphic;

/// The run's screen size in pixels, shared by every scene of the run.
class ScreenService : public RuntimeService {
public:
    explicit ScreenService(Runtime&) {}
    glm::vec2 size{1080.0f, 1920.0f};  ///< drawable pixels (width, height)
};

/// One graphic to draw. Transient: valid until the scene changes; rebuild it every frame.
struct UIDrawItem {
    UIGraphic* graphic = nullptr;  ///< a UIImage or a UIText
    glm::mat4 localToScreen{1.0f};  ///< local canvas units (origin at the pivot) to screen pixels
    UIRectangle rect;               ///< the graphic's rect in local canvas units
    int sortingOrder = 0;           ///< the sorting order of the layer (canvas) it is drawn in
    /// The topmost object of the graphic's layer it belongs to (a label with its parts),
    /// for treating such a group as one thing on screen.
    const GameObject* group = nullptr;
};

class UISystem : public SceneSystem {
public:
    /// Created on first use (Scene::System<UISystem>()); starts at the run's screen size.
    explicit UISystem(Scene& scene);

    /// Screen size in pixels (width, height), origin bottom-left.
    glm::vec2 ScreenSize() const;
    /// Sets the screen size and re-lays out every canvas, keeping anchored
    /// positions; sizes below one pixel (a minimised window) are ignored and return false.
    bool SetScreenSize(const glm::vec2& pixels);

    /// The topmost active raycast-target graphic at a screen point, or null.
    UIGraphic* Raycast(const glm::vec2& pixels);
    /// The enabled button a click at this point would reach, or null.
    UIButton* ButtonAt(const glm::vec2& pixels);
    /// Clicks at a screen point: the reached button runs its bindings (when
    /// interactable). Returns that button, or null when the click met no button.
    UIButton* Click(const glm::vec2& pixels);

    /// Appends every active, enabled graphic of the enabled canvases in drawing order.
    void CollectDrawList(std::vector<UIDrawItem>& out);

    /// Stage 3: takes up a screen size changed on the run's ScreenService.
    void Input(double deltaTime) override;

    // --- used by Canvas ---------------------------------------------------------
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

private:
    void Sync();
    void ApplyScreenSize(const glm::vec2& oldSize, const glm::vec2& newSize);
    void SortedCanvases(std::vector<Canvas*>& out) const;
    template <class Visit>
    void Walk(Visit&& visit);

    std::vector<ObjectId> canvases;  ///< in the order they were enabled
    std::vector<Canvas*> canvasScratch;
    glm::vec2 localSize{1080.0f, 1920.0f};
    glm::vec2 appliedSize{1080.0f, 1920.0f};
};

}  // namespace engine
