/*
 * Turns a screen size in pixels into a canvas scale and size, and places a root canvas's transform
 * to match. ScaleFactorFor holds the arithmetic, and SizeFor, ScaleFactor, Size and PlaceForScreen
 * go through it, so layout and placement agree. The scene's UISystem supplies the screen size and
 * is told when the canvas is enabled or disabled.
 */
#include "engine/ui/Canvas.h"

#include <array>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/UISystem.h"

namespace engine {

void Canvas::Awake() {
    if (IsRootCanvas()) PlaceForScreen(GetScene().System<UISystem>().ScreenSize());
}

void Canvas::OnEnable() { GetScene().System<UISystem>().AddCanvas(*this); }
void Canvas::OnDisable() { GetScene().System<UISystem>().RemoveCanvas(*this); }

float Canvas::ScaleFactorFor(const glm::vec2& screen) const {
    float scale = 1.0f;
    if (scaleMode == ScaleMode::ConstantPixelSize) {
        scale = scaleFactor;
    } else if (referenceResolution.x > 0 && referenceResolution.y > 0 && screen.x > 0 && screen.y > 0) {
        float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        float logWidth = std::log2(screen.x / referenceResolution.x);
        float logHeight = std::log2(screen.y / referenceResolution.y);
        // Blending logarithms lets opposite ratios cancel: with a 1080 × 1920 reference, a 2160 ×
        // 960 screen gives logs 1 and -1, so m = 0.5 yields scale 1, where averaging the ratios 2
        // and 0.5 would give 1.25.
        scale = std::exp2(logWidth + (logHeight - logWidth) * m);
    }
    // A zero or broken scale would make every UI point collapse onto one pixel.
    return std::isfinite(scale) && scale > 1e-6f ? scale : 1.0f;
}

glm::vec2 Canvas::SizeFor(const glm::vec2& screen) const { return screen / ScaleFactorFor(screen); }
float Canvas::ScaleFactor() const { return ScaleFactorFor(GetScene().System<UISystem>().ScreenSize()); }
glm::vec2 Canvas::Size() const { return SizeFor(GetScene().System<UISystem>().ScreenSize()); }

bool Canvas::IsRootCanvas() const { return RootCanvasOf(GetObject()) == this; }

Canvas* Canvas::RootCanvasOf(const GameObject& object) {
    Canvas* root = nullptr;
    // The walk continues to the top and overwrites root on the way, so the outermost canvas wins
    // over nearer ones.
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
        if (Canvas* c = t->GetObject().GetComponent<Canvas>()) root = c;
    return root;
}

void Canvas::PlaceForScreen(const glm::vec2& screen) {
    Transform& t = GetTransform();
    t.SetPosition(glm::vec3(screen * 0.5f, 0.0f));
    t.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t.SetLocalScale(glm::vec3(ScaleFactorFor(screen)));
}

void FieldTraits<Canvas::ScaleMode>::Parse(const Json& j, Canvas::ScaleMode& out, FieldContext& ctx) {
    static constexpr std::array<std::pair<std::string_view, Canvas::ScaleMode>, 2> names{{
        {"ConstantPixelSize", Canvas::ScaleMode::ConstantPixelSize},
        {"ScaleWithScreenSize", Canvas::ScaleMode::ScaleWithScreenSize},
    }};
    ParseEnumField(j, out, ctx, names);
}

}  // namespace engine
