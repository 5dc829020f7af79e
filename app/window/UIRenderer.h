#pragma once
// Draws a scene's screen-space UI (texts with their effects' vertex lists,
// images with their sprites and fills, the joystick) through Dear ImGui's
// draw lists, at the pixel positions the engine's UI system computes.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/window/GameView.h"
#include "engine/ui/UISystem.h"

struct ImFont;

namespace engine {
class Runtime;
class Scene;
class UIText;
struct Sprite;
}

namespace app {

/// How a world-anchored label group draws this frame.
struct LabelLook {
    float alpha = 1.0f;
    float scale = 1.0f;       ///< about the group's centre
    glm::vec2 shift{0.0f};    ///< screen pixels, y up
};

/// How a world-anchored label draws beside the chef and the HUD: one that would
/// reach under the HUD is not drawn (the HUD stays exactly as it is), one that would
/// cover the chef fades and shrinks; the label of the pad he stands on stays whole,
/// moved above his hat (or below his feet when the HUD is above him) if need be.
LabelLook PlaceLabel(const ScreenBox& label, const ScreenBox& chef, bool standingOn, const std::vector<ScreenBox>& hud,
                     float screenTop);

/// Where a button's label draws: its item's matrix, made smaller about the text's
/// centre when its letters would reach past 90 % of the button's width.
glm::mat4 FitToButton(engine::UIText& text, const engine::UIDrawItem& item);

/// The screen order is fixed: the 3D world, then the world-anchored labels (every
/// UI layer below the top one: pad prices, faces, need icons, rings, and the
/// window's own item marks), then the HUD (the top layer, and the joystick).
class UIRenderer {
public:
    /// `font` is the atlas font used for every text (scaled per text).
    explicit UIRenderer(ImFont* font) : font(font) {}
    /// Adds the scene's UI to ImGui's background draw list (call between NewFrame and
    /// Render), labels placed round the chef of `view`; `dt` eases their fading.
    void Draw(engine::Runtime& runtime, engine::Scene& scene, float screenHeight, const GameView& view, float dt);

private:
    struct Group {
        ScreenBox box;
        LabelLook look;
    };
    void DrawWorldMarks(engine::Runtime& runtime, engine::Scene& scene, float screenHeight, const GameView& view);

    ImFont* font;
    std::vector<engine::UIDrawItem> items;
    std::vector<ScreenBox> hud;  ///< what the top layer covers this frame
    /// Food icon sprites by item name (null: the content has none).
    std::map<std::string, const engine::Sprite*, std::less<>> icons;
    std::unordered_map<const engine::GameObject*, Group> groups;
    std::unordered_map<const engine::GameObject*, float> shown;  ///< eased alpha per group
};

}  // namespace app
