#pragma once
// A bare scene with one canvas and helpers to hang rects below it.

#include <glm/vec2.hpp>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"

namespace uitest {

struct RectPlacement {
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 sizeDelta{100.0f};
    glm::vec2 anchoredPosition{0.0f};
};

class UiScene {
public:
    explicit UiScene(glm::vec2 screen = {1080, 1920}) {
        scene.System<engine::UISystem>().SetScreenSize(screen);
        canvasObject = &scene.CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<engine::Canvas>();
    }
    engine::UISystem& Ui() { return scene.System<engine::UISystem>(); }

    /// A UI object with a UIRect, below `parent` (the canvas by default).
    engine::GameObject& Add(const std::string& name, const RectPlacement& placement, engine::GameObject* parent = nullptr) {
        engine::GameObject& o = scene.CreateObject(name, &(parent ? parent : canvasObject)->GetTransform());
        auto& r = o.AddComponent<engine::UIRect>();
        r.anchorMin = placement.anchorMin;
        r.anchorMax = placement.anchorMax;
        r.pivot = placement.pivot;
        r.sizeDelta = placement.sizeDelta;
        r.SetAnchoredPosition(placement.anchoredPosition);
        return o;
    }

    /// Screen rect of an object: lower-left corner and upper-right corner, pixels.
    static std::pair<glm::vec2, glm::vec2> ScreenBounds(const engine::GameObject& o) {
        glm::vec2 c[4];
        engine::UIRect::ScreenCornersOf(o, c);
        return {c[0], c[2]};
    }

    engine::Scene scene;
    engine::GameObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
};

}  // namespace uitest
