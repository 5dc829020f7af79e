// Text meshes: glyph quads laid out in the rect as aligned, rich-text sizes in
// the quads, and mesh effects rewriting the list before it is drawn (in
// component order, only while enabled, with the shadow copy rules).

#include <gtest/gtest.h>

#include <vector>

#include "UiTestScene.h"
#include "engine/ui/UIShadow.h"
#include "engine/ui/UIText.h"

namespace {

using engine::UIVertex;
using uitest::RectPlacement;
using uitest::UiScene;

// Starts inside out, so the first vertex sets both corners; with no vertices min stays above max,
// so an empty mesh has no usable bounds.
struct Bounds {
    glm::vec2 min{1e9f}, max{-1e9f};
};
Bounds BoundsOf(const std::vector<UIVertex>& v) {
    Bounds b;
    for (const UIVertex& x : v) {
        b.min = glm::min(b.min, glm::vec2(x.position));
        b.max = glm::max(b.max, glm::vec2(x.position));
    }
    return b;
}

class Duplicate : public engine::UIMeshEffect {
public:
    // The count is taken first because the list grows inside the loop; a test against v.size()
    // would never end. push_back copes with an element of the same vector even when it
    // reallocates.
    void ModifyMesh(std::vector<UIVertex>& v) override {
        const std::size_t n = v.size();
        for (std::size_t i = 0; i < n; ++i) v.push_back(v[i]);
    }
};
class KeepFirstQuad : public engine::UIMeshEffect {
public:
    void ModifyMesh(std::vector<UIVertex>& v) override {
        if (v.size() > 6) v.resize(6);
    }
};
// Exposes the shadow copy step the way an outline effect uses it.
class ShadowProbe : public engine::UIShadow {
public:
    void Copy(std::vector<UIVertex>& v, std::size_t start, std::size_t end, float x, float y) {
        ApplyShadow(v, effectColor, start, end, x, y);
    }
};

class TextMeshTest : public testing::Test {
protected:
    engine::UIText& AddText(const std::string& content, int size, engine::TextAnchor alignment = engine::TextAnchor::UpperLeft) {
        // The pivot is the rect's centre, so the rect runs from -200 to 200 across and from -50 to
        // 50 up in mesh positions.
        auto& o = ui.Add("text", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 100}, {0, 0}});
        auto& t = o.AddComponent<engine::UIText>();
        t.text = content;
        t.fontSize = size;
        t.alignment = alignment;
        return t;
    }
    UiScene ui;
};

TEST_F(TextMeshTest, GlyphQuadsWithoutBlanks) {
    // Blanks take width but no quad: "Hi there" has 7 visible glyphs, so 42 vertices, yet is 8 ×
    // 0.55 × 20 = 88 wide. The two Chinese glyphs are a full font size wide each, 40 together.
    struct Case {
        const char* text;
        std::size_t vertices;
        float width;  // in font sizes
    } cases[] = {
        {"200", 18, 3 * 0.55f},
        {"Hi there", 42, 8 * 0.55f},
        {"", 0, 0},
        {"鱼片", 12, 2.0f},
        {"$1.5K", 30, 5 * 0.55f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto& t = AddText(c.text, 20);
        const auto& mesh = t.Mesh();
        ASSERT_EQ(mesh.size(), c.vertices);
        if (mesh.empty()) continue;
        Bounds b = BoundsOf(mesh);
        EXPECT_NEAR(b.max.x - b.min.x, c.width * 20, 1e-3f);
        EXPECT_NEAR(b.max.y - b.min.y, 20, 1e-3f);
        for (std::size_t q = 0; q < mesh.size(); q += 6) EXPECT_NE(mesh[q].glyph, U' ');
    }
}

TEST_F(TextMeshTest, AlignmentPlacesTheBlockInTheRect) {
    // "ab" at size 20 is 22 wide and 20 tall in a 400 × 100 rect centred on its pivot.
    struct Case {
        engine::TextAnchor alignment;
        glm::vec2 min;
    } cases[] = {
        {engine::TextAnchor::UpperLeft, {-200, 30}},   {engine::TextAnchor::UpperCenter, {-11, 30}},
        {engine::TextAnchor::UpperRight, {178, 30}},   {engine::TextAnchor::MiddleLeft, {-200, -10}},
        {engine::TextAnchor::MiddleCenter, {-11, -10}}, {engine::TextAnchor::MiddleRight, {178, -10}},
        {engine::TextAnchor::LowerLeft, {-200, -50}},  {engine::TextAnchor::LowerCenter, {-11, -50}},
        {engine::TextAnchor::LowerRight, {178, -50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        // Upper text has its lower edge at 50 - 20 = 30, middle text at -10 and lower text at -50;
        // right-aligned text starts at 200 - 22 = 178 and centred text at -11.
        Bounds b = BoundsOf(AddText("ab", 20, c.alignment).Mesh());
        EXPECT_NEAR(b.min.x, c.min.x, 1e-3f);
        EXPECT_NEAR(b.min.y, c.min.y, 1e-3f);
    }
}

TEST_F(TextMeshTest, SizeTagSetsTheGlyphHeight) {
    auto& t = AddText("<size=44>Max</size>", 30, engine::TextAnchor::MiddleCenter);
    // The tags turn into one run and leave neither characters nor quads: three letters, 18
    // vertices, 44 high in place of the text's own 30.
    ASSERT_EQ(t.Runs().size(), 1u);
    EXPECT_EQ(t.PlainText(), "Max");
    const auto& mesh = t.Mesh();
    ASSERT_EQ(mesh.size(), 18u);
    Bounds b = BoundsOf(mesh);
    EXPECT_NEAR(b.max.y - b.min.y, 44, 1e-3f);
    EXPECT_NEAR(b.max.x - b.min.x, 3 * 0.55f * 44, 1e-3f);
    EXPECT_EQ(mesh[0].glyph, U'M');

    // Two lines: the block is as tall as both, each as tall as its largest glyph.
    t.text = "1/4\n<size=44>Max</size>";
    Bounds two = BoundsOf(t.Mesh());
    EXPECT_NEAR(two.max.y - two.min.y, 30 + 44, 1e-3f);
    // The two lines are centred as one block of 74, so its top is 37 above the pivot.
    EXPECT_NEAR(two.max.y, (30 + 44) / 2.0f, 1e-3f);
}

TEST_F(TextMeshTest, EffectsRewriteTheListInComponentOrder) {
    auto& t = AddText("abc", 20);
    // A copy, not a reference, so later rebuilds cannot alter what the results are compared with.
    const auto base = t.Mesh();
    ASSERT_EQ(base.size(), 18u);
    auto& dup = t.GetObject().AddComponent<Duplicate>();
    const auto& doubled = t.Mesh();
    ASSERT_EQ(doubled.size(), 36u);
    for (std::size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(doubled[i], base[i]);
        EXPECT_EQ(doubled[18 + i], base[i]);
    }
    // The glyph list before effects stays readable on its own, without the duplicates.
    EXPECT_EQ(t.BaseMesh(), base);

    // Duplicate, then keep one quad: 6. The other way round would be 12.
    auto& keep = t.GetObject().AddComponent<KeepFirstQuad>();
    EXPECT_EQ(t.Mesh().size(), 6u);
    // No dirty call goes with these switches: enabling or disabling an effect has to be enough for
    // the next Mesh() to follow. With both off the plain glyphs return; with only the duplicate on
    // there are 36 again.
    dup.SetEnabled(false);
    EXPECT_EQ(t.Mesh().size(), 6u);
    keep.SetEnabled(false);
    EXPECT_EQ(t.Mesh(), base);
    dup.SetEnabled(true);
    EXPECT_EQ(t.Mesh().size(), 36u);
}

TEST_F(TextMeshTest, MeshRebuildsOnlyWhenSomethingChanged) {
    auto& t = AddText("200", 20);
    t.Mesh();
    t.Mesh();
    EXPECT_EQ(t.RebuildCount(), 1u);
    // The text and sizeDelta are plain fields written without a notice, so Mesh() itself has to
    // see that they differ.
    t.text = "210";
    t.Mesh();
    EXPECT_EQ(t.RebuildCount(), 2u);
    t.GetObject().GetComponent<engine::UIRect>()->sizeDelta = {500, 100};
    t.Mesh();
    EXPECT_EQ(t.RebuildCount(), 3u);
    auto& effect = t.GetObject().AddComponent<Duplicate>();
    t.Mesh();
    EXPECT_EQ(t.RebuildCount(), 4u);
    // Asks for a rebuild though nothing else changed; the first Mesh() after it does the work, so
    // the second adds nothing to the count.
    effect.SetVerticesDirty();
    t.Mesh();
    t.Mesh();
    EXPECT_EQ(t.RebuildCount(), 5u);
}

TEST_F(TextMeshTest, ShadowCopiesUnderTheGlyphs) {
    auto& t = AddText("ab", 20);
    t.color = {1, 1, 1, 0.5f};  // vertex alpha 128
    const auto base = t.Mesh();
    auto& shadow = t.GetObject().AddComponent<engine::UIShadow>();
    shadow.effectColor = {0, 0, 0, 0.5f};  // 128
    shadow.effectDistance = {2, -3};
    const auto& mesh = t.Mesh();
    ASSERT_EQ(mesh.size(), base.size() * 2);
    for (std::size_t i = 0; i < base.size(); ++i) {
        EXPECT_EQ(mesh[base.size() + i], base[i]);  // the glyphs come last: drawn on top
        EXPECT_FLOAT_EQ(mesh[i].position.x, base[i].position.x + 2);
        EXPECT_FLOAT_EQ(mesh[i].position.y, base[i].position.y - 3);
        // The shadow's alpha is the effect's times the glyph's: 128 × 128 / 255 is 64 in whole
        // numbers.
        EXPECT_EQ(mesh[i].color, glm::u8vec4(0, 0, 0, 128 * 128 / 255));
    }
    shadow.useGraphicAlpha = false;
    // Announces the changed field so the mesh is rebuilt; without the glyphs' alpha the shadow
    // keeps its own 128 instead of 64.
    shadow.SetVerticesDirty();
    EXPECT_EQ(t.Mesh()[0].color.a, 128);
    shadow.SetEnabled(false);
    EXPECT_EQ(t.Mesh(), base);
}

TEST_F(TextMeshTest, ApplyShadowOnARangeAndWithoutGrowing) {
    auto& t = AddText("abc", 20);
    auto& probe = t.GetObject().AddComponent<ShadowProbe>();
    // Switched off, so that Mesh() hands out the 18 plain vertices and the copy step runs only
    // where the test calls it.
    probe.SetEnabled(false);
    std::vector<UIVertex> v = t.Mesh();  // 18
    const std::vector<UIVertex> original = v;
    v.reserve(100);
    // Taken after reserve, which may itself move the storage.
    const UIVertex* storage = v.data();
    // Vertices 6 to 11 are shifted in place to become the shadow, while their originals are
    // appended at 18 to 23; the others must stay as they were.
    probe.Copy(v, 6, 12, 1, 1);  // only the second glyph
    EXPECT_EQ(v.data(), storage) << "no reallocation when the capacity is there";
    ASSERT_EQ(v.size(), 24u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(v[i], original[i]);
    for (std::size_t i = 6; i < 12; ++i) {
        EXPECT_FLOAT_EQ(v[i].position.x, original[i].position.x + 1);
        EXPECT_EQ(v[18 + (i - 6)], original[i]);
    }
    for (std::size_t i = 12; i < 18; ++i) EXPECT_EQ(v[i], original[i]);
    std::vector<UIVertex> empty;
    probe.Copy(empty, 0, 0, 1, 1);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
