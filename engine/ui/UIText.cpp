/*
 * Turns a text's content and style into a triangle list. The content is cut into styled runs, the
 * runs become glyphs with advances and line ends, and those become quads in baseMesh, a copy of
 * which passes through the object's mesh effects. Mesh() drives this and rebuilds when an input
 * differs from its built* copy. The runs keep runs* copies of their own, so asking for runs or
 * plain text does no layout.
 */
#include "engine/ui/UIText.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/UIMeshEffect.h"

namespace engine {

namespace {

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Blanks still take their advance but get no quad; U+3000 also counts as wide, so it moves the pen
// a full font size.
bool IsBlank(char32_t c) { return c == ' ' || c == 0x00A0 || c == 0x3000; }

}  // namespace

void UIText::RefreshRuns() {
    if (runsValid && runsText == text && runsFontSize == fontSize && runsColor == color && runsRichText == richText)
        return;
    TextStyle base;
    base.fontSize = fontSize;
    base.color = color;
    if (richText) {
        ParseRichText(text, base, runs);
    } else {
        runs.clear();
        if (!text.empty()) runs.push_back({text, base});
    }
    runsText = text;
    runsFontSize = fontSize;
    runsColor = color;
    runsRichText = richText;
    runsValid = true;
}

const std::vector<TextRun>& UIText::Runs() {
    RefreshRuns();
    return runs;
}

std::string UIText::PlainText() {
    std::string plain;
    for (const TextRun& r : Runs()) plain += r.text;
    return plain;
}

void UIText::CollectEffects(std::vector<EffectState>& out) const {
    out.clear();
    // Disabled effects are recorded too, in component order, so adding, removing, reordering or
    // toggling one makes the list differ from builtEffects.
    for (const auto& c : GetObject().Components())
        if (auto* effect = dynamic_cast<UIMeshEffect*>(c.get())) out.push_back({effect->Id(), effect->Enabled()});
}

const std::vector<UIVertex>& UIText::Mesh() {
    CollectEffects(effectScratch);
    UIRectangle rect = Rect();
    bool stale = dirty || text != builtText || fontSize != builtFontSize || color != builtColor ||
                 alignment != builtAlignment || richText != builtRichText || lineSpacing != builtLineSpacing ||
                 !(rect == builtRect) || effectScratch != builtEffects;
    if (stale) {
        // The copies must be taken before Rebuild(), because Layout() reads builtRect and the
        // effect pass walks builtEffects.
        builtText = text;
        builtFontSize = fontSize;
        builtColor = color;
        builtAlignment = alignment;
        builtRichText = richText;
        builtLineSpacing = lineSpacing;
        builtRect = rect;
        builtEffects.swap(effectScratch);
        Rebuild();
    }
    return mesh;
}

const std::vector<UIVertex>& UIText::BaseMesh() {
    // Called for its side effect: a stale text is laid out, and its effects run, before baseMesh
    // is returned.
    Mesh();
    return baseMesh;
}

void UIText::Rebuild() {
    // Cleared before the effects run, so a SetVerticesDirty() made during the pass still counts
    // for the next Mesh().
    dirty = false;
    ++rebuilds;
    RefreshRuns();
    Layout();
    mesh = baseMesh;
    // Effects run in component order; one that goes away during the pass is skipped.
    for (const EffectState& e : builtEffects) {
        if (!e.enabled) continue;
        // The static_cast is enough because CollectEffects() records only ids of objects that
        // passed its dynamic_cast.
        if (auto* effect = static_cast<UIMeshEffect*>(Object::Resolve(e.id))) effect->ModifyMesh(mesh);
    }
}

void UIText::Layout() {
    baseMesh.clear();
    glyphs.clear();
    lineEnds.clear();
    for (const TextRun& run : runs) {
        const glm::u8vec4 runColor = ToVertexColor(run.style.color);
        const float size = static_cast<float>(run.style.fontSize);
        const float bold = run.style.bold ? 1.1f : 1.0f;
        for (std::size_t i = 0; i < run.text.size();) {
            char32_t c = NextCodePoint(run.text, i);
            if (c == '\n') {
                // Each entry is the index just past a line's last glyph: "a\nbc" gives {1, 3}. The
                // newline itself adds no glyph.
                lineEnds.push_back(glyphs.size());
                continue;
            }
            float advance = size * (IsWide(c) ? kWideAdvance : kNarrowAdvance) * bold;
            if (c == '\t') {
                c = ' ';
                // A tab is a blank four narrow advances wide, 44 units at size 20.
                advance = size * kNarrowAdvance * 4.0f;
            } else if (c < 0x20 || c == 0x7F) {
                continue;  // other control characters take no room
            }
            glyphs.push_back({c, advance, run.style.fontSize, runColor, run.style.italic});
        }
    }
    // Closes the last line, so even an empty text has one line.
    lineEnds.push_back(glyphs.size());

    const UIRectangle rect = builtRect;
    // Zero, negative and NaN spacing all fall back to 1.
    const float spacing = lineSpacing > 0.0f ? lineSpacing : 1.0f;
    auto lineHeight = [&](std::size_t begin, std::size_t end) {
        // An empty line has no glyph to measure, so it takes the component's own font size.
        int tallest = begin == end ? fontSize : 0;
        for (std::size_t g = begin; g < end; ++g) tallest = std::max(tallest, glyphs[g].size);
        return static_cast<float>(tallest) * spacing;
    };
    float blockHeight = 0.0f;
    for (std::size_t line = 0, begin = 0; line < lineEnds.size(); begin = lineEnds[line++])
        blockHeight += lineHeight(begin, lineEnds[line]);

    // Relies on TextAnchor listing its rows in threes: MiddleRight is 5, giving column 2 and row
    // 1.
    const int column = static_cast<int>(alignment) % 3;  // left, centre, right
    const int row = static_cast<int>(alignment) / 3;     // upper, middle, lower
    // With y pointing up, a rect from 0 to 100 and a block 30 high start at 100, 65 or 30.
    float top = row == 0 ? rect.Max().y : row == 1 ? rect.Center().y + blockHeight * 0.5f : rect.min.y + blockHeight;

    std::size_t visible = 0;
    for (const Glyph& g : glyphs) visible += IsBlank(g.code) ? 0 : 1;
    baseMesh.reserve(visible * 6);

    for (std::size_t line = 0, begin = 0; line < lineEnds.size(); begin = lineEnds[line++]) {
        const std::size_t end = lineEnds[line];
        const float height = lineHeight(begin, end);
        float width = 0.0f;
        for (std::size_t g = begin; g < end; ++g) width += glyphs[g].advance;
        // The width includes blanks, so trailing spaces shift centred and right-aligned lines to
        // the left.
        float x = column == 0 ? rect.min.x : column == 1 ? rect.Center().x - width * 0.5f : rect.Max().x - width;
        const float bottom = top - height;
        for (std::size_t g = begin; g < end; ++g) {
            const Glyph& glyph = glyphs[g];
            if (!IsBlank(glyph.code)) {
                const float size = static_cast<float>(glyph.size);
                const float slant = glyph.italic ? size * 0.2f : 0.0f;
                auto vertex = [&](float vx, float vy, float u, float v) {
                    return UIVertex{{vx, vy, 0.0f}, glyph.color, {u, v}, glyph.code};
                };
                UIVertex lowerLeft = vertex(x, bottom, 0, 0);
                // Quads stand on the line's bottom edge at their own size, so mixed sizes share
                // that edge and extra line spacing opens above them.
                UIVertex upperLeft = vertex(x + slant, bottom + size, 0, 1);
                UIVertex upperRight = vertex(x + glyph.advance + slant, bottom + size, 1, 1);
                UIVertex lowerRight = vertex(x + glyph.advance, bottom, 1, 0);
                baseMesh.insert(baseMesh.end(), {lowerLeft, upperLeft, upperRight, upperRight, lowerRight, lowerLeft});
            }
            x += glyph.advance;
        }
        top = bottom;
    }
}

void FieldTraits<TextAnchor>::Parse(const Json& j, TextAnchor& out, FieldContext& ctx) {
    // Layout() does arithmetic on these values, so a new anchor needs more than a row here.
    static constexpr std::array<std::pair<std::string_view, TextAnchor>, 9> names{{
        {"UpperLeft", TextAnchor::UpperLeft},
        {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},
        {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter},
        {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},
        {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight},
    }};
    ParseEnumField(j, out, ctx, names);
}

}  // namespace engine
