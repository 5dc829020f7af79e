#include "app/window/UIRenderer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {
constexpr float kPi = 3.14159265f;
}

#include "engine/input/InputService.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace app {

namespace {

ImU32 Color(const glm::vec4& c) {
    auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

struct Flip {
    float height;
    ImVec2 operator()(const glm::vec4& p) const { return ImVec2(p.x, height - p.y); }
};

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
               ImFont* font) {
    const engine::Sprite* sprite = image.ActiveSprite();
    glm::vec4 tint = image.color * (sprite ? sprite->color : glm::vec4(1.0f));
    if (tint.a <= 0.0f) return;
    const engine::UIRectangle& r = item.rect;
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
        if (filled && image.fillMethod == Fill::Vertical) lo.y = hi.y - (hi.y - lo.y) * amount;
        if (shape == "circle" || shape == "face") {
            dl.AddCircleFilled(centre, radius, col, 32);
        } else if (shape == "ring") {
            dl.AddCircle(centre, radius * 0.85f, col, 32, radius * 0.25f);
        } else if (shape == "arrow") {
            dl.AddTriangleFilled(ImVec2(centre.x, lo.y), ImVec2(hi.x, centre.y), ImVec2(lo.x, centre.y), col);
            dl.AddRectFilled(ImVec2(centre.x - radius * 0.3f, centre.y), ImVec2(centre.x + radius * 0.3f, hi.y), col);
        } else if (shape == "star") {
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
        ImVec2 ext = font->CalcTextSizeA(size, FLT_MAX, 0.0f, sprite->label.c_str());
        dl.AddText(font, size, ImVec2(centre.x - ext.x * 0.5f, centre.y - ext.y * 0.5f), Color(sprite->accent * image.color),
                   sprite->label.c_str());
    }
}

void DrawText(ImDrawList& dl, engine::UIText& text, const engine::UIDrawItem& item, const Flip& flip, ImFont* font) {
    if (!font) return;
    const auto& mesh = text.Mesh();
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
        const glm::u8vec4 c = mesh[i].color;
        ImU32 col = IM_COL32(c.r, c.g, c.b, c.a);
        ImVec2 ext = font->CalcTextSizeA(height, FLT_MAX, 0.0f, buf);
        float x = (std::min(a.x, b.x) + std::max(a.x, b.x)) * 0.5f - ext.x * 0.5f;
        dl.AddText(font, height, ImVec2(x, std::min(a.y, b.y)), col, buf);
    }
}

}  // namespace

void UIRenderer::Draw(engine::Runtime& runtime, engine::Scene& scene, float screenHeight) {
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    Flip flip{screenHeight};
    items.clear();
    scene.System<engine::UISystem>().CollectDrawList(items);
    for (const engine::UIDrawItem& item : items) {
        if (auto* image = dynamic_cast<engine::UIImage*>(item.graphic)) DrawImage(dl, *image, item, flip, font);
        else if (auto* text = dynamic_cast<engine::UIText*>(item.graphic)) DrawText(dl, *text, item, flip, font);
    }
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

}  // namespace app
