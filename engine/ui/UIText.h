#pragma once
// A UI text: content (with rich-text markup), font size, colour, alignment in
// its rect. The engine lays glyphs out itself, with a simple fixed advance
// (narrow glyphs 0.55 × size wide, CJK and other wide glyphs 1 × size, bold
// 10 % wider), so a text's mesh is the same on every machine and in headless
// runs; the front-end draws each quad with its glyph. Text does not wrap: it
// overflows its rect, aligned as asked. Lines break at '\n'.
//
//   auto& t = obj.AddComponent<engine::UIText>();
//   t.text = "<size=44>Max</size>";
//   const auto& runs = t.Runs();    // one run "Max" at size 44
//   const auto& mesh = t.Mesh();    // 18 vertices, after the object's mesh effects
//
// Mesh() rebuilds only when something it depends on changed (content, style,
// rect size, the set of enabled effects, or SetVerticesDirty()).

#include <array>
#include <string>
#include <vector>

#include "engine/scene/FieldTraits.h"
#include "engine/scene/Object.h"
#include "engine/ui/RichText.h"
#include "engine/ui/UIGraphic.h"
#include "engine/ui/UIVertex.h"

namespace engine {

/// Where text sits in its rect.
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

class UIText : public UIGraphic {
public:
    /// UTF-8 content; markup is read when `richText` is on.
    std::string text;
    /// Size of the glyphs in canvas units (a line is this tall).
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    /// Line height as a multiple of the line's largest font size.
    float lineSpacing = 1.0f;

    /// Advance of a narrow and of a wide glyph, as fractions of the font size.
    static constexpr float kNarrowAdvance = 0.55f;
    static constexpr float kWideAdvance = 1.0f;

    /// Styled runs of the content (a single run with the markup as written when `richText` is off).
    const std::vector<TextRun>& Runs();
    /// The content as a reader sees it, markup removed.
    std::string PlainText();
    /// The triangle list to draw, after every enabled mesh effect on this object.
    /// Valid until the next call or a change of the text; do not keep pointers into it.
    const std::vector<UIVertex>& Mesh();
    /// The mesh as laid out, before the effects.
    const std::vector<UIVertex>& BaseMesh();
    /// Makes the next Mesh() rebuild (an effect's settings changed).
    void SetVerticesDirty() { dirty = true; }
    /// Number of mesh rebuilds so far (for tests and benchmarks).
    std::uint64_t RebuildCount() const { return rebuilds; }

private:
    struct EffectState {
        ObjectId id;
        bool enabled;
        friend bool operator==(const EffectState&, const EffectState&) = default;
    };
    struct Glyph {
        char32_t code;
        float advance;
        int size;
        glm::u8vec4 color;
        bool italic;
    };
    void RefreshRuns();
    void Rebuild();
    void Layout();
    void CollectEffects(std::vector<EffectState>& out) const;

    // What the current mesh was built from.
    std::string builtText;
    int builtFontSize = -1;
    glm::vec4 builtColor{-1.0f};
    TextAnchor builtAlignment = TextAnchor::UpperLeft;
    bool builtRichText = true;
    float builtLineSpacing = -1.0f;
    UIRectangle builtRect;
    std::vector<EffectState> builtEffects, effectScratch;
    bool dirty = true;
    bool runsValid = false;
    std::string runsText;
    int runsFontSize = -1;
    glm::vec4 runsColor{-1.0f};
    bool runsRichText = true;

    std::vector<TextRun> runs;
    std::vector<Glyph> glyphs;
    std::vector<std::size_t> lineEnds;
    std::vector<UIVertex> baseMesh, mesh;
    std::uint64_t rebuilds = 0;
};

template <>
struct FieldTraits<TextAnchor> {
    static const char* Name() { return "text alignment"; }
    static void Parse(const Json& j, TextAnchor& out, FieldContext& ctx);
};

}  // namespace engine
