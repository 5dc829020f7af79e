#pragma once
// Draws a scene's screen-space UI (texts with their effects' vertex lists,
// images with their sprites and fills, the joystick) through Dear ImGui's
// draw lists, at the pixel positions the engine's UI system computes.

#include <vector>

#include "engine/ui/UISystem.h"

struct ImFont;

namespace engine {
class Runtime;
class Scene;
}

namespace app {

class UIRenderer {
public:
    /// `font` is the atlas font used for every text (scaled per text).
    explicit UIRenderer(ImFont* font) : font(font) {}
    /// Adds the scene's UI to ImGui's background draw list (call between NewFrame and Render).
    void Draw(engine::Runtime& runtime, engine::Scene& scene, float screenHeight);

private:
    ImFont* font;
    std::vector<engine::UIDrawItem> items;
};

}  // namespace app
