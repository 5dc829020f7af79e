/*
 * Paints the game's UI through ImGui's background draw list, from rectangles and glyph meshes the
 * engine has laid out. Each frame Draw collects the items and takes the highest sorting order as
 * the HUD; grouped items on lower layers are labels tied to the world. PlaceLabel decides whether
 * a label shifts, shrinks or fades, and DrawImage and DrawText then paint it. Marks for the chef's
 * stack and the shelves go in just before the HUD, the joystick last. Boxes are kept with y
 * growing upward and flipped only for painting; fades and icons carry over between frames.
 */
#include "app/window/UIRenderer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

namespace {
constexpr float kPi = 3.14159265f;
}

#include "engine/camera/Camera.h"
#include "engine/input/InputService.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace app {

namespace {

// Clamping comes first because IM_COL32 shifts each channel into its own byte, and a value above
// 255 would spill into the next. 0.5 becomes 128.
ImU32 Color(const glm::vec4& c) {
    auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// The engine's screen y grows upward and ImGui's downward: on a screen 1920 high, y = 1900 becomes
// 20. A box's lower corner turns into its upper one, so callers sort the corners again with min
// and max.
struct Flip {
    float height;
    ImVec2 operator()(const glm::vec4& p) const { return ImVec2(p.x, height - p.y); }
};

// Writes one to three bytes and a closing zero, so out needs room for 4 chars. Takes code points
// up to U+FFFF: U+00E9 becomes C3 A9.
void Utf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        out[1] = 0;
    } else if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        out[2] = 0;
    } else {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        out[3] = 0;
    }
}

void DrawImage(ImDrawList& dl, const engine::UIImage& image, const engine::UIDrawItem& item, const Flip& flip,
               ImFont* font, float alpha) {
    const engine::Sprite* sprite = image.ActiveSprite();
    glm::vec4 tint = image.color * (sprite ? sprite->color : glm::vec4(1.0f));
    tint.a *= alpha;
    if (tint.a <= 0.0f) return;
    const engine::UIRectangle& r = item.rect;
    // Two opposite corners stand for the whole rectangle, so pictures are painted upright even
    // when the item is turned.
    ImVec2 a = flip(item.localToScreen * glm::vec4(r.min, 0, 1));
    ImVec2 b = flip(item.localToScreen * glm::vec4(r.Max(), 0, 1));
    ImVec2 lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
    ImVec2 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    float radius = std::min(hi.x - lo.x, hi.y - lo.y) * 0.5f;
    const std::string shape = sprite ? sprite->shape : "rect";
    bool filled = image.imageType == engine::UIImage::ImageType::Filled;
    float amount = filled ? image.FillAmount() : 1.0f;
    if (amount <= 0.0f) return;
    ImU32 col = Color(tint);
    using Fill = engine::UIImage::FillMethod;
    if (filled && (image.fillMethod == Fill::Radial360 || image.fillMethod == Fill::Radial180 ||
                   image.fillMethod == Fill::Radial90)) {
        // A pie from the top, clockwise, as rings and timers read.
        float start = -kPi * 0.5f;
        // With y downward a growing angle runs clockwise. An amount of 0.25 then sweeps a quarter
        // turn, from the top to the right.
        float sweep = 2.0f * kPi * amount * (image.fillClockwise ? 1.0f : -1.0f);
        if (shape == "ring") {
            dl.PathArcTo(centre, radius * 0.82f, start, start + sweep, 40);
            dl.PathStroke(col, 0, radius * 0.3f);
        } else {
            dl.PathLineTo(centre);
            dl.PathArcTo(centre, radius, start, start + sweep, 40);
            dl.PathFillConvex(col);
        }
    } else {
        if (filled && image.fillMethod == Fill::Horizontal) hi.x = lo.x + (hi.x - lo.x) * amount;
        // hi.y is the bottom edge here, so a vertical fill rises from below: at 0.25 a bar 100
        // high keeps its lowest 25.
        if (filled && image.fillMethod == Fill::Vertical) lo.y = hi.y - (hi.y - lo.y) * amount;
        if (shape == "circle" || shape == "face") {
            dl.AddCircleFilled(centre, radius, col, 32);
        } else if (shape == "ring") {
            dl.AddCircle(centre, radius * 0.85f, col, 32, radius * 0.25f);
        } else if (shape == "arrow") {
            dl.AddTriangleFilled(ImVec2(centre.x, lo.y), ImVec2(hi.x, centre.y), ImVec2(lo.x, centre.y), col);
            dl.AddRectFilled(ImVec2(centre.x - radius * 0.3f, centre.y), ImVec2(centre.x + radius * 0.3f, hi.y), col);
        } else if (shape == "star") {
            // Ten points, alternately on the full radius and on 0.45 of it. A star is not convex,
            // so it is painted as triangles about the centre; the % 10 joins the last one to the
            // first point.
            ImVec2 pts[10];
            for (int i = 0; i < 10; ++i) {
                float ang = -kPi * 0.5f + static_cast<float>(i) * kPi / 5.0f;
                float rr = i % 2 ? radius * 0.45f : radius;
                pts[i] = ImVec2(centre.x + std::cos(ang) * rr, centre.y + std::sin(ang) * rr);
            }
            for (int i = 0; i < 10; i += 2)
                dl.AddTriangleFilled(centre, pts[i], pts[(i + 1) % 10], col), dl.AddTriangleFilled(centre, pts[(i + 1) % 10], pts[(i + 2) % 10], col);
        } else {
            float rounding = shape == "roundrect" ? std::min(hi.x - lo.x, hi.y - lo.y) * 0.2f : 0.0f;
            dl.AddRectFilled(lo, hi, col, rounding);
        }
    }
    if (sprite && !sprite->label.empty() && font) {
        float size = std::max(8.0f, radius * 1.1f);
        glm::vec4 ink = sprite->accent * image.color;
        ink.a *= alpha;
        // A word label ("Rice") is fitted to the picture's width; a sign ("$", "!") fills it.
        ImVec2 ext = font->CalcTextSizeA(size, FLT_MAX, 0.0f, sprite->label.c_str());
        // A word 120 wide on a picture 100 wide is scaled by 90 / 120 = 0.75; it is measured again
        // below so that the centring uses the final size.
        if (ext.x > (hi.x - lo.x) * 0.9f && ext.x > 0.0f) size *= (hi.x - lo.x) * 0.9f / ext.x;
        ext = font->CalcTextSizeA(size, FLT_MAX, 0.0f, sprite->label.c_str());
        dl.AddText(font, size, ImVec2(centre.x - ext.x * 0.5f, centre.y - ext.y * 0.5f), Color(ink), sprite->label.c_str());
    }
}

// Metres from the chef within which shelves show their cards.
constexpr float kShelfCardReach = 11.0f;

// The red of a price the wallet cannot pay.
constexpr glm::u8vec4 kTooDear(255, 92, 72, 255);

// Takes only places, heights, characters and colours from the engine's glyph quads and sets each
// character anew with the ImGui font.
void DrawText(ImDrawList& dl, engine::UIText& text, const engine::UIDrawItem& item, const Flip& flip, ImFont* font,
              float alpha, bool tooDear) {
    if (!font) return;
    const auto& mesh = text.Mesh();
    // The letters are taken to be the last vertices of the mesh, after the effects' copies: with
    // 12 letter vertices out of 24, they start at i = 12. The min keeps the subtraction below from
    // wrapping when the mesh is the shorter one.
    const std::size_t letters = std::min(text.BaseMesh().size(), mesh.size());
    // Six vertices a glyph quad; effects (outlines, shadows) add copies behind.
    for (std::size_t i = 0; i + 5 < mesh.size(); i += 6) {
        glm::vec2 lo(mesh[i].position), hi(mesh[i].position);
        for (std::size_t k = i; k < i + 6; ++k) {
            lo = glm::min(lo, glm::vec2(mesh[k].position));
            hi = glm::max(hi, glm::vec2(mesh[k].position));
        }
        ImVec2 a = flip(item.localToScreen * glm::vec4(lo, 0, 1));
        ImVec2 b = flip(item.localToScreen * glm::vec4(hi, 0, 1));
        float height = std::abs(b.y - a.y);
        if (height < 1.0f || mesh[i].glyph == U' ') continue;
        char buf[5];
        Utf8(mesh[i].glyph, buf);
        // Outline and shadow copies keep their colour; the letters themselves turn red.
        const glm::u8vec4 c = tooDear && i >= mesh.size() - letters ? glm::u8vec4(kTooDear.r, kTooDear.g, kTooDear.b, mesh[i].color.a) : mesh[i].color;
        ImU32 col = IM_COL32(c.r, c.g, c.b, static_cast<int>(std::lround(static_cast<float>(c.a) * alpha)));
        ImVec2 ext = font->CalcTextSizeA(height, FLT_MAX, 0.0f, buf);
        // The ImGui font's width may differ from the quad's, so the character is centred in it.
        float x = (std::min(a.x, b.x) + std::max(a.x, b.x)) * 0.5f - ext.x * 0.5f;
        dl.AddText(font, height, ImVec2(x, std::min(a.y, b.y)), col, buf);
    }
}

}  // namespace

// Works with y upward and tries the cases in order: the label the chef stands on, one under the
// HUD, one over the chef. A label that meets none of them keeps the default look.
LabelLook PlaceLabel(const ScreenBox& label, const ScreenBox& chef, bool standingOn, const std::vector<ScreenBox>& hud,
                     float screenTop) {
    auto underHud = [&](const ScreenBox& b) {
        return std::any_of(hud.begin(), hud.end(), [&](const ScreenBox& h) { return b.Overlaps(h); });
    };
    auto moved = [](ScreenBox b, float dy) {
        b.lo.y += dy;
        b.hi.y += dy;
        return b;
    };
    LabelLook look;
    if (standingOn) {
        // Its price is what the player is watching: keep it whole and clear of him and the HUD.
        constexpr float kGap = 6.0f;
        // With the chef from 300 to 500, a label from 400 to 460 and a screen top of 1000, above
        // is min(106, 540) = 106 and below is -166. The screen top caps the way up.
        const float above = std::min(chef.hi.y + kGap - label.lo.y, screenTop - label.hi.y);
        const float below = chef.lo.y - kGap - label.hi.y;
        const float tries[3] = {0.0f, std::max(above, 0.0f), std::min(below, 0.0f)};
        for (float dy : tries) {
            const ScreenBox b = moved(label, dy);
            if (!b.Overlaps(chef) && !underHud(b)) {
                look.shift = glm::vec2(0.0f, dy);
                return look;
            }
        }
        // None of the three places is free, so the label goes above the chef, as far as the screen
        // allows, even if it overlaps something.
        look.shift = glm::vec2(0.0f, std::max(above, 0.0f));
        return look;
    }
    if (underHud(label)) {
        // Just below the HUD when that is near (a price at the top of the view), else not at all.
        float lowest = 0.0f;
        // Finds the longest drop that any overlapping HUD box asks for, 6 below its lower edge.
        for (const ScreenBox& h : hud)
            if (label.Overlaps(h)) lowest = std::min(lowest, h.lo.y - 6.0f - label.hi.y);
        const ScreenBox b = moved(label, lowest);
        // A label 40 high may drop 60 at most, so it stays near its object. The new place is
        // checked again, since it may run into another HUD box or the chef.
        if (-lowest <= 1.5f * (label.hi.y - label.lo.y) && !underHud(b) && !b.Overlaps(chef)) {
            look.shift = glm::vec2(0.0f, lowest);
            return look;
        }
        look.alpha = 0.0f;
    } else if (label.Overlaps(chef)) {
        // Stays in sight but faint and smaller, so the chef shows through.
        look.alpha = 0.18f;
        look.scale = 0.75f;
    }
    return look;
}

namespace {

ScreenBox ItemBox(const engine::UIDrawItem& item) {
    // Starts inside out so that the first corner sets both ends; all four corners are taken
    // because a turned item's extremes can lie at any of them.
    ScreenBox box{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(std::numeric_limits<float>::lowest())};
    const glm::vec2 corners[4] = {item.rect.min, item.rect.Max(), {item.rect.min.x, item.rect.Max().y},
                                  {item.rect.Max().x, item.rect.min.y}};
    for (const glm::vec2& c : corners) {
        glm::vec2 p(item.localToScreen * glm::vec4(c, 0.0f, 1.0f));
        box.lo = glm::min(box.lo, p);
        box.hi = glm::max(box.hi, p);
    }
    return box;
}

// An empty box is left out, as its corners would otherwise stretch the result.
ScreenBox Union(const ScreenBox& a, const ScreenBox& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {glm::min(a.lo, b.lo), glm::max(a.hi, b.hi)};
}

// A HUD graphic that puts paint on the screen (a text, or an image that is not see-through).
bool Shows(const engine::UIDrawItem& item) {
    // Images at or below 0.02 alpha do not count, or labels would dodge something the player
    // cannot see.
    if (auto* image = dynamic_cast<const engine::UIImage*>(item.graphic)) {
        const engine::Sprite* sprite = image->ActiveSprite();
        return image->color.a * (sprite ? sprite->color.a : 1.0f) > 0.02f;
    }
    return dynamic_cast<const engine::UIText*>(item.graphic) != nullptr;
}

// The button a text is the label of: on its object or one or two levels up.
const engine::GameObject* ButtonOf(const engine::UIGraphic& text) {
    const engine::Transform* t = &text.GetTransform();
    for (int up = 0; t && up < 3; ++up, t = t->Parent())
        if (t->GetObject().GetComponent<engine::UIButton>()) return &t->GetObject();
    return nullptr;
}

// A button's label that would spill over the button's sides is drawn smaller, about its own centre.
glm::mat4 FitLabel(engine::UIText& text, const engine::UIDrawItem& item) {
    const engine::GameObject* button = ButtonOf(text);
    // BaseMesh holds the letters without the effects' copies, so a shadow does not make the label
    // count as wider.
    const auto& mesh = text.BaseMesh();
    if (!button || mesh.empty()) return item.localToScreen;
    glm::vec2 corners[4];
    engine::UIRect::ScreenCornersOf(*button, corners);
    float left = corners[0].x, right = corners[0].x;
    for (const glm::vec2& c : corners) left = std::min(left, c.x), right = std::max(right, c.x);
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    for (const engine::UIVertex& v : mesh) {
        const float x = (item.localToScreen * glm::vec4(v.position.x, v.position.y, 0.0f, 1.0f)).x;
        lo = std::min(lo, x), hi = std::max(hi, x);
    }
    const float room = (right - left) * 0.9f, wide = hi - lo;
    // Written as negated tests so that NaN widths also end in the unchanged matrix.
    if (!(wide > room) || !(room > 0.0f)) return item.localToScreen;
    glm::vec3 centre(item.localToScreen * glm::vec4(item.rect.Center(), 0.0f, 1.0f));
    centre.x = (lo + hi) * 0.5f;
    // On a button 150 wide, room is 135 and a label 200 wide gets k = 0.675. Moving the centre to
    // the origin and back keeps the label in place while it shrinks.
    const float k = room / wide;
    return glm::translate(glm::mat4(1.0f), centre) * glm::scale(glm::mat4(1.0f), glm::vec3(k, k, 1.0f)) *
           glm::translate(glm::mat4(1.0f), -centre) * item.localToScreen;
}

// Marks are sized as the HUD canvas is (a 1080 × 1920 reference matched half by width, half by height).
float MarkCard(engine::Scene& scene) {
    engine::Camera* camera = engine::Camera::Main(scene);
    const glm::vec2 screen = camera ? camera->PixelSize() : glm::vec2(1080.0f, 1920.0f);
    // The root of the area ratio is the geometric mean of the width and height scales: 540 × 960
    // is half of each and gives a card of 32.
    return 64.0f * std::sqrt(screen.x * screen.y / (1080.0f * 1920.0f));
}

// Draw and DrawWorldMarks both ask this, so that the tag and the room kept for it above the chef
// go together. A single item shows no tag unless it fills his hands.
bool StackTagShows(const GameView& view) {
    return view.hasChef && (view.handsFull || view.carried > 1) && !view.chefBox.Empty();
}

// The tag is centred 0.9 text heights above the chef and reaches 0.55 further, 1.45 in all, which
// 1.5 covers. Change it together with DrawWorldMarks.
float StackTagHeight(engine::Scene& scene) { return MarkCard(scene) * 0.45f * 1.5f; }

glm::mat4 Placed(const LabelLook& look, const ScreenBox& box) {
    const glm::vec3 centre((box.lo + box.hi) * 0.5f, 0.0f);
    return glm::translate(glm::mat4(1.0f), centre + glm::vec3(look.shift, 0.0f)) *
           glm::scale(glm::mat4(1.0f), glm::vec3(look.scale, look.scale, 1.0f)) * glm::translate(glm::mat4(1.0f), -centre);
}

// Moves `now` toward `target` by at most dt / 0.15 s (a fade takes about a sixth of a second).
float Ease(float now, float target, float dt) {
    // At 60 frames a second a step is about 0.11; min and max stop at the target, so the value
    // does not overshoot and swing.
    const float step = dt / 0.15f;
    return now < target ? std::min(target, now + step) : std::max(target, now - step);
}

}  // namespace

glm::mat4 FitToButton(engine::UIText& text, const engine::UIDrawItem& item) { return FitLabel(text, item); }

void UIRenderer::Draw(engine::Runtime& runtime, engine::Scene& scene, float screenHeight, const GameView& view, float dt) {
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    Flip flip{screenHeight};
    items.clear();
    scene.System<engine::UISystem>().CollectDrawList(items);
    int top = std::numeric_limits<int>::lowest();
    for (const engine::UIDrawItem& item : items) top = std::max(top, item.sortingOrder);
    // World-anchored labels are the groups of every layer below the top one.
    hud.clear();
    for (const engine::UIDrawItem& item : items)
        if (item.sortingOrder == top && Shows(item)) hud.push_back(ItemBox(item));
    // Boxes are emptied but the entries kept, so that groups with no item this frame can be told
    // apart and dropped below.
    for (auto& [object, group] : groups) group.box = {};
    for (const engine::UIDrawItem& item : items)
        if (item.sortingOrder < top && item.group) {
            Group& g = groups[item.group];
            g.box = Union(g.box, ItemBox(item));
        }
    const engine::Object* standing = engine::Object::Resolve(view.standingLabel);
    // The chef as labels must leave him: with the tag over his stack when it shows.
    ScreenBox chef = view.hasChef ? view.chefBox : ScreenBox{};
    if (StackTagShows(view)) chef.hi.y += StackTagHeight(scene);
    for (auto it = groups.begin(); it != groups.end();) {
        if (it->second.box.Empty()) {
            // The label is gone: its fade is forgotten too, so that it starts afresh if it
            // returns.
            shown.erase(it->first);
            it = groups.erase(it);
            continue;
        }
        Group& g = it->second;
        g.look = PlaceLabel(g.box, chef, it->first == standing, hud, screenHeight);
        // A label seen for the first time takes its target alpha at once; a known one eases toward
        // it. Only alpha is eased, shift and scale jump.
        auto [at, fresh] = shown.emplace(it->first, g.look.alpha);
        if (!fresh) at->second = Ease(at->second, g.look.alpha, dt);
        g.look.alpha = at->second;
        ++it;
    }
    auto draw = [&](const engine::UIDrawItem& item, float alpha) {
        if (auto* image = dynamic_cast<engine::UIImage*>(item.graphic)) DrawImage(dl, *image, item, flip, font, alpha);
        else if (auto* text = dynamic_cast<engine::UIText*>(item.graphic))
            DrawText(dl, *text, item, flip, font, alpha,
                     std::find(view.unaffordable.begin(), view.unaffordable.end(), item.graphic->Id()) != view.unaffordable.end());
    };
    bool marksDrawn = false;
    for (const engine::UIDrawItem& item : items) {
        if (item.sortingOrder < top && item.group) {
            const Group& g = groups[item.group];
            engine::UIDrawItem placed = item;
            // Every item of a group is moved and scaled about the group's common box, so a label's
            // picture and text stay together.
            placed.localToScreen = Placed(g.look, g.box) * item.localToScreen;
            draw(placed, g.look.alpha);
            continue;
        }
        // Painted before the first HUD item so that the HUD covers the marks; the flag keeps them
        // to once a frame.
        if (item.sortingOrder == top && !marksDrawn) {
            DrawWorldMarks(runtime, scene, screenHeight, view);
            marksDrawn = true;
        }
        if (auto* text = dynamic_cast<engine::UIText*>(item.graphic)) {
            engine::UIDrawItem fitted = item;
            fitted.localToScreen = FitLabel(*text, item);
            draw(fitted, 1.0f);
            continue;
        }
        draw(item, 1.0f);
    }
    // Reached with the flag unset only when there were no items at all.
    if (!marksDrawn) DrawWorldMarks(runtime, scene, screenHeight, view);
    if (auto* input = runtime.FindService<engine::InputService>()) {
        engine::JoystickView v = input->View();
        if (v.visible) {
            ImVec2 o(v.origin.x, screenHeight - v.origin.y), k(v.knob.x, screenHeight - v.knob.y);
            dl.AddCircleFilled(o, v.radius, IM_COL32(255, 255, 255, 60), 48);
            dl.AddCircle(o, v.radius, IM_COL32(255, 255, 255, 140), 48, 4.0f);
            dl.AddCircleFilled(k, v.radius * 0.42f, IM_COL32(255, 255, 255, 190), 32);
        }
    }
}

void UIRenderer::DrawWorldMarks(engine::Runtime& runtime, engine::Scene& scene, float screenHeight, const GameView& view) {
    engine::Camera* camera = engine::Camera::Main(scene);
    if (!camera || !font) return;
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    const float card = MarkCard(scene);
    // The chef's stack: how many he carries, "MAX" on the red tag when his hands are full.
    if (StackTagShows(view)) {
        char what[16];
        if (view.handsFull) std::snprintf(what, sizeof what, "MAX");
        else std::snprintf(what, sizeof what, "%d", view.carried);
        const float t = card * 0.45f;
        const ImVec2 ext = font->CalcTextSizeA(t, FLT_MAX, 0.0f, what);
        const float x = (view.chefBox.lo.x + view.chefBox.hi.x) * 0.5f, y = screenHeight - view.chefBox.hi.y - t * 0.9f;
        const ImVec2 lo(x - ext.x * 0.5f - t * 0.3f, y - t * 0.55f), hi(x + ext.x * 0.5f + t * 0.3f, y + t * 0.55f);
        dl.AddRectFilled(lo, hi, Color(view.handsFull ? glm::vec4(0.86f, 0.2f, 0.16f, 0.95f) : glm::vec4(0.2f, 0.16f, 0.12f, 0.85f)),
                         t * 0.5f);
        dl.AddText(font, t, ImVec2(x - ext.x * 0.5f, y - ext.y * 0.5f), IM_COL32(255, 255, 255, 255), what);
    }
    for (const ItemPlace& place : view.places) {
        // A null sprite is stored as well, so a missing icon is not asked for again each frame.
        auto icon = icons.find(place.item);
        if (icon == icons.end())
            icon = icons.emplace(place.item, runtime.GetResources().LoadSprite("FoodIcons/" + place.item)).first;
        const engine::Sprite* sprite = icon->second;
        if (!sprite) continue;
        glm::vec3 s = camera->WorldToScreenPoint(place.at + glm::vec3(0.0f, 1.25f, 0.0f));
        if (s.z <= 0.0f) continue;
        // A negative count means nothing is counted: no badge, no MAX and, further down, no fading
        // with distance.
        const bool full = place.count >= 0 && place.capacity > 0 && place.count >= place.capacity;
        const bool counted = place.count > 0;
        char count[16] = "";
        if (full) std::snprintf(count, sizeof count, "MAX");
        else if (counted) std::snprintf(count, sizeof count, "%d", place.count);
        const float badgeText = card * 0.42f;
        const float badgeW = count[0] ? font->CalcTextSizeA(badgeText, FLT_MAX, 0.0f, count).x + card * 0.3f : 0.0f;
        // Takes in the part of the badge that sticks out, 0.6 of its width to the right and 0.35
        // of its text height above, to match the corners bl and bh below.
        ScreenBox box{glm::vec2(s.x - card * 0.5f, s.y - card * 0.5f), glm::vec2(s.x + card * 0.5f + badgeW * 0.6f, s.y + card * 0.5f + (count[0] ? badgeText * 0.35f : 0.0f))};
        const LabelLook look = PlaceLabel(box, view.hasChef ? view.chefBox : ScreenBox{}, false, hud, screenHeight);
        // Far shelves step back so a full kitchen does not turn into a wall of cards; boxes always show.
        float far = 1.0f;
        if (place.count >= 0 && view.hasChef) {
            const float d = glm::length(glm::vec2(place.at.x - view.chef.x, place.at.z - view.chef.z));
            // Full up to 8 from the chef, half at 9.5 and gone from 11 on.
            far = std::clamp((kShelfCardReach - d) / 3.0f, 0.0f, 1.0f);
        }
        if (look.alpha * far <= 0.0f) continue;
        s.x += look.shift.x;
        s.y += look.shift.y;
        const float a = look.alpha * far, k = card * look.scale;
        auto col = [&](glm::vec4 c) { c.a *= a; return Color(c); };
        ImVec2 lo(s.x - k * 0.5f, screenHeight - s.y - k * 0.5f), hi(s.x + k * 0.5f, screenHeight - s.y + k * 0.5f);
        dl.AddRectFilled(lo, hi, col(sprite->color), k * 0.2f);
        dl.AddRect(lo, hi, col(sprite->accent), k * 0.2f, 0, std::max(1.0f, k * 0.05f));
        if (!sprite->label.empty()) {
            float size = k * 0.42f;
            ImVec2 ext = font->CalcTextSizeA(size, FLT_MAX, 0.0f, sprite->label.c_str());
            if (ext.x > k * 0.86f) size *= k * 0.86f / ext.x;
            ext = font->CalcTextSizeA(size, FLT_MAX, 0.0f, sprite->label.c_str());
            dl.AddText(font, size, ImVec2(s.x - ext.x * 0.5f, screenHeight - s.y - ext.y * 0.5f), col(sprite->accent),
                       sprite->label.c_str());
        }
        if (count[0]) {
            // A count badge on the card's corner; red and "MAX" when the stack is full.
            const float t = badgeText * look.scale, w = badgeW * look.scale;
            // The badge hangs over the card's upper right corner and shrinks with it through
            // look.scale.
            ImVec2 bl(hi.x - w * 0.4f, lo.y - t * 0.35f), bh(hi.x + w * 0.6f, lo.y + t * 0.85f);
            dl.AddRectFilled(bl, bh, col(full ? glm::vec4(0.86f, 0.2f, 0.16f, 1.0f) : glm::vec4(0.2f, 0.16f, 0.12f, 0.92f)),
                             t * 0.6f);
            ImVec2 ext = font->CalcTextSizeA(t, FLT_MAX, 0.0f, count);
            dl.AddText(font, t, ImVec2((bl.x + bh.x - ext.x) * 0.5f, (bl.y + bh.y - ext.y) * 0.5f), col(glm::vec4(1.0f)), count);
        }
    }
}

}  // namespace app
