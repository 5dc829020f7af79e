// The outlined-text effect: how many copies a text's mesh gets, where each
// copy sits, its colour, and that the scratch list goes back to the pool.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/UIText.h"
#include "game/util/ListPool.h"
#include "game/util/OutLineKiv.h"
#include "game/util/UtilRegistration.h"

namespace {

// Builds a label with a UIText and an OutLineKiv, then compares the text's final Mesh() with its
// untouched BaseMesh(). The final mesh is read as consecutive blocks of n vertices, n being the
// size of the base mesh, with the glyphs themselves as the last block. The tests cover offsets,
// colours, reuse of the scratch list over rebuilds, and fields loaded from scene JSON. The scratch
// pool is reached through a static accessor and shared by these tests, so its counts can carry
// over from one to the next.
struct Case {
    const char* name;
    std::string content;
    int fontSize;
    glm::vec2 distance;
    std::vector<glm::vec2> positions;  // empty: the default list
    bool enabled;
    // Offset of each block of n vertices, in drawing order; the last block is the glyphs.
    std::vector<glm::vec2> blocks;
};

// Each list entry gives a copy at its own offset, then four outline copies at (x, y), (x, -y),
// (-x, y) and (-x, -y) around it; the entry (0, 0) gives only the four. The default list therefore
// makes 4 + 5 copies, plus the glyphs: 10 blocks. Its downward offset follows the font size: -6 at
// size 50, -3 at size 25, so with distance (2, 3) the outline there reaches y = -3 + 3 = 0 and -3
// - 3 = -6.
const Case kCases[] = {
    {"default list, font 50",
     "Hi", 50, {1, -1}, {}, true,
     {{1, -1}, {1, 1}, {-1, -1}, {-1, 1},  // outline around the glyphs
      {0, -6},                               // the downward copy, exactly -6 at size 50
      {1, -7}, {1, -5}, {-1, -7}, {-1, -5},  // its outline
      {0, 0}}},
    {"default list, font 25, thick outline",
     "$12", 25, {2, 3}, {}, true,
     {{2, 3}, {2, -3}, {-2, 3}, {-2, -3}, {0, -3}, {2, 0}, {2, -6}, {-2, 0}, {-2, -6}, {0, 0}}},
    {"only the centre: a plain outline",
     "Hi", 50, {1, -1}, {{0, 0}}, true,
     {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}, {0, 0}}},
    {"zero distance keeps the count",
     "Hi", 50, {0, 0}, {}, true,
     {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, -6}, {0, -6}, {0, -6}, {0, -6}, {0, -6}, {0, 0}}},
    {"an offset entry first copies, then outlines",
     "Hi", 50, {1, 1}, {{10, 0}}, true,
     {{10, 0}, {11, 1}, {11, -1}, {9, 1}, {9, -1}, {0, 0}}},
    {"empty text", "", 50, {1, -1}, {}, true, {}},
    {"disabled effect leaves the mesh alone", "Hi", 50, {1, -1}, {}, false, {{0, 0}}},
};

TEST(OutLineKiv, CopiesEachGlyphBlockAtItsOffsets) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        engine::Scene scene;
        engine::GameObject& label = scene.CreateObject("label");
        auto& text = label.AddComponent<engine::UIText>();
        text.text = c.content;
        text.fontSize = c.fontSize;
        auto& outline = label.AddComponent<Kiv::UI::OutLineKiv>();
        outline.effectDistance = c.distance;
        if (!c.positions.empty()) outline.shadowPosList = c.positions;
        outline.SetEnabled(c.enabled);

        // Held as a copy, so building the final mesh cannot change the values compared against.
        const std::vector<engine::UIVertex> base = text.BaseMesh();
        const std::vector<engine::UIVertex>& mesh = text.Mesh();
        const std::size_t n = base.size();
        // Without this check, a base mesh wrongly empty for "Hi" would make n zero, and the size
        // check and both loops below would pass without testing a vertex.
        EXPECT_EQ(n == 0, c.content.empty());
        // Must be an ASSERT: the loops index the mesh up to n * blocks - 1, so a shorter mesh
        // would be read past its end.
        ASSERT_EQ(mesh.size(), n * c.blocks.size());
        for (std::size_t b = 0; b < c.blocks.size(); ++b) {
            for (std::size_t i = 0; i < n; ++i) {
                // Block b starts at b * n, so with the default list vertex 2 of the downward copy
                // is mesh[4 * n + 2], compared with base[2] moved by (0, -6).
                const engine::UIVertex& v = mesh[b * n + i];
                const engine::UIVertex& glyph = base[i];
                EXPECT_NEAR(v.position.x, glyph.position.x + c.blocks[b].x, 1e-4) << "block " << b << " vertex " << i;
                EXPECT_NEAR(v.position.y, glyph.position.y + c.blocks[b].y, 1e-4) << "block " << b << " vertex " << i;
                EXPECT_EQ(v.uv, glyph.uv);
                EXPECT_EQ(v.glyph, glyph.glyph);
            }
        }
        // The loops above allow a small position error and skip colour, so the disabled case also
        // asks for equal vertices.
        if (!c.enabled) {
            EXPECT_EQ(mesh, base);
        }
        // Checked after each case, so a list kept on the empty or disabled path is reported under
        // that case's name.
        EXPECT_EQ(Kiv::ListPool<engine::UIVertex>::m_ListPool().countActive(), 0) << "scratch list not returned";
    }
}

TEST(OutLineKiv, CopiesTakeTheEffectColourAndTheGlyphsStayOnTop) {
    struct ColourCase {
        const char* name;
        bool useGraphicAlpha;
        float textAlpha;
        // Alpha 0.5 is 127.5 of 255, expected as 128. With useGraphicAlpha it is scaled by the
        // text's alpha: 128 × 255 / 255 stays 128, and 128 × 128 / 255 is about 64.25, expected as
        // 64. Without it the text's alpha has no influence.
        glm::u8vec4 copy;  // colour of every copy
    };
    const ColourCase cases[] = {
        {"graphic alpha, opaque text", true, 1.0f, {255, 0, 0, 128}},
        {"graphic alpha, half-clear text", true, 0.5f, {255, 0, 0, 64}},  // 128 × 128 / 255
        {"own alpha only", false, 0.5f, {255, 0, 0, 128}},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Scene scene;
        engine::GameObject& label = scene.CreateObject("label");
        auto& text = label.AddComponent<engine::UIText>();
        text.text = "7";
        text.fontSize = 40;
        // Green text under a red effect, so a copy that kept the text's colour would fail.
        text.color = {0.0f, 1.0f, 0.0f, c.textAlpha};
        auto& outline = label.AddComponent<Kiv::UI::OutLineKiv>();
        outline.effectColor = {1.0f, 0.0f, 0.0f, 0.5f};
        outline.useGraphicAlpha = c.useGraphicAlpha;

        const std::vector<engine::UIVertex> base = text.BaseMesh();
        const std::vector<engine::UIVertex>& mesh = text.Mesh();
        const std::size_t n = base.size();
        ASSERT_EQ(mesh.size(), 10 * n);
        for (std::size_t k = 0; k < 9 * n; ++k) EXPECT_EQ(mesh[k].color, c.copy) << "vertex " << k;
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(mesh[9 * n + i], base[i]) << "glyph vertex " << i;
    }
}

TEST(OutLineKiv, RebuildsReuseOneScratchList) {
    engine::Scene scene;
    engine::GameObject& label = scene.CreateObject("label");
    auto& text = label.AddComponent<engine::UIText>();
    label.AddComponent<Kiv::UI::OutLineKiv>();
    auto& pool = Kiv::ListPool<engine::UIVertex>::m_ListPool();
    // An earlier test in the same process may already have created the list, so the limit below is
    // relative to this count.
    const std::int32_t before = pool.countAll;
    for (const char* content : {"100", "2.5K", "", "999M"}) {
        text.text = content;
        // The returned mesh is not needed; the call makes the text build its mesh for the new
        // content.
        text.Mesh();
    }
    // Run alone, the pool starts at 0 and may create one list; otherwise it may not grow.
    EXPECT_LE(pool.countAll, std::max(before, 1));
    EXPECT_EQ(pool.countActive(), 0);
    // Vertices left over from an earlier string would break this ratio.
    EXPECT_EQ(text.Mesh().size(), 10 * text.BaseMesh().size());
}

TEST(OutLineKiv, SceneFileSetsItsOwnAndTheShadowsFields) {
    // Has to come before LoadScene, which creates the component from its type name in the JSON.
    game::RegisterUtilComponents();
    engine::Scene scene;
    engine::Resources resources(SUSHIYA_CONTENT_DIR);
    engine::SceneFile::LoadScene(scene, engine::Json::parse(R"({"objects": [{"name": "Money", "components": [
        {"type": "UIText", "text": "1.2K", "fontSize": 50},
        {"type": "OutLineKiv", "effectColor": "#203040", "effectDistance": [2, -2], "useGraphicAlpha": false,
         "shadowPosList": [[0, 0]]}]}]})"),
                                 "hud.json", resources);
    auto* outline = scene.FindByName("Money")->GetComponent<Kiv::UI::OutLineKiv>();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->effectDistance, glm::vec2(2, -2));
    EXPECT_FALSE(outline->useGraphicAlpha);
    EXPECT_EQ(outline->shadowPosList, (std::vector<glm::vec2>{{0, 0}}));
    EXPECT_EQ(outline->text(), scene.FindByName("Money")->GetComponent<engine::UIText>());
    // The single centre entry gives four outline copies plus the glyphs; the default list would
    // have given 10 blocks.
    EXPECT_EQ(outline->text()->Mesh().size(), 5 * outline->text()->BaseMesh().size());
}

}  // namespace
