// What the window shows at any size, drawn for real through SDL's offscreen
// video driver: the HUD above every world label (a pad label moved over the
// wallet leaves the wallet's pixels exactly as they are), and at phone and
// desktop sizes, portrait and landscape, the whole wallet on screen and the
// chef big enough to follow.

#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/platform/Sanitizers.h"
#if defined(SUSHIYA_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <stb_image.h>  // built by the screenshot test of this program

#include "app/window/UIRenderer.h"
#include "app/window/Window.h"
#include "app/window/WindowPlacement.h"
#include "engine/audio/AudioService.h"
#include "engine/camera/Camera.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UISystem.h"
#include "game/GameComponents.h"
#include "game/core/Level.h"
#include "game/player/PlayerController.h"
#include "game/progression/UnlockUI.h"

namespace {

namespace fs = std::filesystem;

struct Box {
    glm::vec2 lo{std::numeric_limits<float>::max()}, hi{std::numeric_limits<float>::lowest()};
    void Add(glm::vec2 p) { lo = glm::min(lo, p), hi = glm::max(hi, p); }
};

class WindowLayers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        game::RegisterGameComponents();
    }
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sushiya-layers-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    /// Level 1 from an empty store in a `size` window for `frames` frames; `script`
    /// runs at the top of every frame. False when this machine has no offscreen video.
    bool Run(glm::ivec2 size, int frames, const std::function<void(int)>& script, const std::string& screenshot = "",
             const std::string& settings = "") {
        prefs = engine::PreferenceStore::InMemory();
        runtime = std::make_unique<engine::Runtime>(SUSHIYA_CONTENT_DIR, *prefs);
        runtime->LoadSceneNow(1);
        app::WindowOptions options;
        options.fixedStep = true;
        options.width = size.x;
        options.height = size.y;
        options.screenshot = screenshot;
        options.frames = frames;
        options.settingsFile = settings;
        options.beforeEvents = script;
        int frame = 0;
        // SDL unloads the GL driver at the end of a run, so what the driver keeps for good
        // shows as leaks from an unknown module; the window test of input keeps the game's
        // own allocations checked, these runs read pictures back and leave them unchecked.
#if defined(SUSHIYA_ASAN)
        __lsan_disable();
#endif
        app::WindowResult result = app::RunWindow(*runtime, options, [&] { return frame++ < frames; }, nullptr);
#if defined(SUSHIYA_ASAN)
        __lsan_enable();
#endif
        if (result == app::WindowResult::NoDisplay) return false;
        EXPECT_EQ(result, app::WindowResult::Finished);
        return result == app::WindowResult::Finished;
    }

    engine::Scene& Scene() { return *runtime->CurrentScene(); }
    glm::vec2 Screen() { return Scene().System<engine::UISystem>().ScreenSize(); }
    /// The player the level registered, or null.
    game::PlayerController* LevelPlayer() {
        const engine::Scene* scene = runtime->CurrentScene();
        const game::Level* level = scene ? scene->FindSystem<game::Level>() : nullptr;
        return level ? level->Player() : nullptr;
    }

    /// The wallet pill's screen box, pixels with the origin bottom-left.
    Box Wallet() {
        Box box;
        engine::GameObject* pill = Scene().FindByName("MoneyPill");
        if (!pill) {
            ADD_FAILURE() << "level 1 has no wallet (MoneyPill)";
            return box;
        }
        glm::vec2 corners[4];
        engine::UIRect::ScreenCornersOf(*pill, corners);
        for (const glm::vec2& c : corners) box.Add(c);
        return box;
    }

    /// The chef's drawn shapes on screen: the bounds of every visual below the player.
    Box Chef() {
        Box box;
        game::PlayerController* pc = LevelPlayer();
        engine::Camera* camera = engine::Camera::Main(Scene());
        if (!pc || !camera) {
            ADD_FAILURE() << "no chef or no camera";
            return box;
        }
        std::function<void(const engine::GameObject&)> add = [&](const engine::GameObject& o) {
            if (!o.ActiveInHierarchy()) return;
            if (o.visual.HasShape()) {
                glm::mat4 m = o.GetTransform().LocalToWorld() * glm::translate(glm::mat4(1.0f), o.visual.offset) *
                              glm::scale(glm::mat4(1.0f), o.visual.size);
                for (int i = 0; i < 8; ++i) {
                    glm::vec4 corner(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1.0f);
                    box.Add(glm::vec2(camera->WorldToScreenPoint(glm::vec3(m * corner))));
                }
            }
            for (const engine::Transform* child : o.GetTransform().Children()) add(child->GetObject());
        };
        add(pc->GetObject());
        return box;
    }

    /// Paints every shape under the chef in `key` (every frame, before it is drawn).
    void PaintChef(const glm::vec4& key) {
        game::PlayerController* pc = LevelPlayer();
        if (!pc) return;
        std::function<void(engine::GameObject&)> paint = [&](engine::GameObject& o) {
            if (o.visual.HasShape()) o.visual.color = key;
            for (const engine::Transform* child : o.GetTransform().Children()) paint(child->GetObject());
        };
        paint(pc->GetObject());
    }

    struct Image {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        glm::ivec3 At(int x, int y) const {  // y from the top, as PNG rows go
            const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
            return {p[0], p[1], p[2]};
        }
    };
    static Image Load(const fs::path& file) {
        Image img;
        int channels = 0;
        unsigned char* data = stbi_load(file.c_str(), &img.width, &img.height, &channels, 3);
        if (!data) return img;
        img.rgb.assign(data, data + static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 3);
        stbi_image_free(data);
        return img;
    }
    /// The box of the pixels that differ by more than `tolerance` on any channel inside `within`
    /// (screen pixels, origin bottom-left); empty when none do.
    static Box DifferingBox(const Image& a, const Image& b, const Box& within, int tolerance = 24) {
        Box found;
        const int x0 = std::max(0, static_cast<int>(within.lo.x)), x1 = std::min(a.width, static_cast<int>(within.hi.x) + 1);
        const int y0 = std::max(0, static_cast<int>(within.lo.y)), y1 = std::min(a.height, static_cast<int>(within.hi.y) + 1);
        for (int yUp = y0; yUp < y1; ++yUp)
            for (int x = x0; x < x1; ++x) {
                glm::ivec3 d = glm::abs(a.At(x, a.height - 1 - yUp) - b.At(x, b.height - 1 - yUp));
                if (std::max({d.r, d.g, d.b}) > tolerance) found.Add({x, yUp}), found.Add({x + 1, yUp + 1});
            }
        return found;
    }
    /// Pixels that differ by more than `tolerance` on any channel, inside a screen box.
    static int Differing(const Image& a, const Image& b, const Box& box, int tolerance = 2) {
        int n = 0;
        const int x0 = std::max(0, static_cast<int>(box.lo.x)), x1 = std::min(a.width, static_cast<int>(box.hi.x));
        for (int yUp = std::max(0, static_cast<int>(box.lo.y)); yUp < std::min(a.height, static_cast<int>(box.hi.y)); ++yUp)
            for (int x = x0; x < x1; ++x) {
                glm::ivec3 d = glm::abs(a.At(x, a.height - 1 - yUp) - b.At(x, b.height - 1 - yUp));
                n += std::max({d.r, d.g, d.b}) > tolerance;
            }
        return n;
    }

    fs::path dir;
    std::unique_ptr<engine::PreferenceStore> prefs;
    std::unique_ptr<engine::Runtime> runtime;
};

TEST_F(WindowLayers, APadLabelOverTheWalletLeavesTheWalletsPixelsToTheHud) {
    constexpr int kFrames = 12, kPlace = 4;
    enum class Label { Hidden, OverWallet, OnTheFloor };
    Box wallet, floor;
    auto run = [&](Label where, const fs::path& png) {
        game::UnlockUI* held = nullptr;
        return Run({720, 1280}, kFrames, [&, where](int frame) {
            if (frame < kPlace) return;
            if (!held) {
                std::vector<game::UnlockUI*> labels;
                Scene().FindObjectsOfType(labels);
                ASSERT_FALSE(labels.empty()) << "level 1 shows no pad label";
                held = labels.front();
            }
            game::UnlockUI& label = *held;
            // Held where the test puts it: the pad no longer moves it each frame.
            label.SetEnabled(false);
            wallet = Wallet();
            floor = {{60.0f, 300.0f}, {660.0f, 700.0f}};
            const glm::vec2 at = where == Label::OnTheFloor ? (floor.lo + floor.hi) * 0.5f : (wallet.lo + wallet.hi) * 0.5f;
            label.GetTransform().SetPosition(glm::vec3(at, 0.0f));
            label.GetObject().SetActive(where != Label::Hidden);
        }, png.string());
    };
    if (!run(Label::Hidden, dir / "hidden.png")) GTEST_SKIP() << "no offscreen video on this machine";
    ASSERT_TRUE(run(Label::OverWallet, dir / "over.png"));
    ASSERT_TRUE(run(Label::OnTheFloor, dir / "floor.png"));
    const Image hidden = Load(dir / "hidden.png"), over = Load(dir / "over.png"), onFloor = Load(dir / "floor.png");
    ASSERT_EQ(hidden.width, 720);
    ASSERT_EQ(over.width, 720);
    ASSERT_EQ(onFloor.width, 720);
    ASSERT_GT(wallet.hi.x - wallet.lo.x, 100.0f);
    // The label does draw, and where it is put...
    EXPECT_GT(Differing(hidden, onFloor, floor), 500);
    // ...but over the wallet every pixel is the HUD's.
    EXPECT_EQ(Differing(hidden, over, wallet), 0);
}

TEST_F(WindowLayers, TheBackgroundLoopPlaysOnTheWindowsSoundDeviceAndNotHeadless) {
    auto& audio = [&]() -> engine::AudioService& {
        prefs = engine::PreferenceStore::InMemory();
        runtime = std::make_unique<engine::Runtime>(SUSHIYA_CONTENT_DIR, *prefs);
        return runtime->Service<engine::AudioService>();
    }();
    EXPECT_EQ(audio.BackgroundVoice(), 0u) << "a headless run has no music";
    if (!Run({405, 720}, 5, [](int) {})) GTEST_SKIP() << "no offscreen video on this machine";
    engine::AudioService& played = runtime->Service<engine::AudioService>();
    if (played.Recorder()) GTEST_SKIP() << "no sound device, not even SDL's dummy one";
    EXPECT_NE(played.BackgroundVoice(), 0u);
}

TEST_F(WindowLayers, TheWindowOpensAsItWasLeftAndFitsTheDisplayOtherwise) {
    const fs::path settings = dir / "config" / "sushiya" / "window.ini";
    // No settings yet: the largest 9:16 within 90 % of the display, remembered at the end.
    if (!Run({0, 0}, 3, [](int) {}, "", settings.string())) GTEST_SKIP() << "no offscreen video on this machine";
    SDL_Rect usable{};
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    SDL_Quit();
    const app::WindowRect fitted = app::FitPortrait({usable.x, usable.y, usable.w, usable.h});
    EXPECT_EQ(Screen(), glm::vec2(fitted.w, fitted.h));
    std::string error;
    auto kept = app::LoadWindowSettings(settings, error);
    ASSERT_TRUE(kept.has_value()) << error;
    EXPECT_EQ(kept->w, fitted.w);
    EXPECT_EQ(kept->h, fitted.h);

    // Left at another size: it comes back at that size.
    ASSERT_TRUE(app::SaveWindowSettings(settings, {10, 20, 300, 500}, error)) << error;
    ASSERT_TRUE(Run({0, 0}, 3, [](int) {}, "", settings.string()));
    EXPECT_EQ(Screen(), glm::vec2(300, 500));
    // A given size wins over the remembered one.
    ASSERT_TRUE(Run({360, 640}, 3, [](int) {}, "", settings.string()));
    EXPECT_EQ(Screen(), glm::vec2(360, 640));
}

TEST_F(WindowLayers, EverySizeShowsTheWholeWalletAndAChefWorthFollowing) {
    const glm::ivec2 sizes[] = {{405, 720}, {720, 1280}, {1280, 720}, {1920, 1080}};
    constexpr int kFrames = 20;
    for (glm::ivec2 size : sizes) {
        const std::string name = std::to_string(size.x) + "x" + std::to_string(size.y);
        SCOPED_TRACE(name);
        // Every panel open at once, so every button label is drawn and measured.
        auto openPanels = [&](int frame) {
            if (frame != 10) return;
            for (const char* panel : {"OptionsHolder", "OptionsPanel", "PlayerUpgrade", "HireChef"})
                if (engine::GameObject* o = Scene().FindByName(panel)) o->SetActive(true);
        };
        const char* keep = std::getenv("SUSHIYA_TEST_PICTURES");  // a folder to keep the pictures in, for a look
        const fs::path plainPng = keep ? fs::path(keep) / ("sizes-" + name + ".png") : dir / "drawn.png";
        const fs::path keyedPng = keep ? fs::path(keep) / ("keyed-" + name + ".png") : dir / "keyed.png";
        // The chef as seen at the start: the same frames twice, once with him painted in a
        // key colour; the pixels that change are the ones he really covers on screen (what
        // stands in front of him or draws over him does not count).
        if (!Run(size, kFrames, [this](int) { PaintChef({1, 0, 1, 1}); }, keyedPng.string()))
            GTEST_SKIP() << "no offscreen video on this machine";
        ASSERT_TRUE(Run(size, kFrames, [](int) {}, plainPng.string()));
        const Box shapes = Chef();
        Box around = shapes;  // his shapes' bounds hold all he covers, give or take a pixel's rounding
        around.lo -= 3.0f, around.hi += 3.0f;
        const Box chef = DifferingBox(Load(plainPng), Load(keyedPng), around);
        ASSERT_LT(chef.lo.y, chef.hi.y) << "the chef shows";
        const glm::vec2 screen = Screen();
        EXPECT_EQ(screen, glm::vec2(size));
        EXPECT_GE(chef.hi.y - chef.lo.y, 60.0f) << "as drawn; his shapes' bounds reach " << shapes.hi.y - shapes.lo.y;
        if (keep)
            std::printf("%s: the chef %.0f px tall as seen, %.1f px by his shapes\n", name.c_str(), chef.hi.y - chef.lo.y,
                        shapes.hi.y - shapes.lo.y);
        // And he is on screen.
        EXPECT_GE(chef.lo.x, 0.0f);
        EXPECT_LE(chef.hi.x, screen.x);
        EXPECT_GE(chef.lo.y, 0.0f);
        EXPECT_LE(chef.hi.y, screen.y);

        ASSERT_TRUE(Run(size, kFrames, openPanels, keep ? std::string(keep) + "/panels-" + name + ".png" : ""));
        std::vector<engine::UIDrawItem> items;
        Scene().System<engine::UISystem>().CollectDrawList(items);
        int labels = 0;
        for (const engine::UIDrawItem& item : items) {
            auto* text = dynamic_cast<engine::UIText*>(item.graphic);
            if (!text || text->BaseMesh().empty()) continue;
            const engine::GameObject* button = nullptr;
            const engine::Transform* t = &text->GetTransform();
            for (int up = 0; t && up < 3 && !button; ++up, t = t->Parent())
                if (t->GetObject().GetComponent<engine::UIButton>()) button = &t->GetObject();
            if (!button) continue;
            ++labels;
            glm::vec2 corners[4];
            engine::UIRect::ScreenCornersOf(*button, corners);
            Box room, drawn;
            for (const glm::vec2& c : corners) room.Add(c);
            const glm::mat4 m = app::FitToButton(*text, item);
            for (const engine::UIVertex& v : text->BaseMesh()) drawn.Add(glm::vec2(m * glm::vec4(v.position.x, v.position.y, 0, 1)));
            EXPECT_GE(drawn.lo.x, room.lo.x - 0.5f) << text->GetObject().Name() << " '" << text->text << "'";
            EXPECT_LE(drawn.hi.x, room.hi.x + 0.5f) << text->GetObject().Name() << " '" << text->text << "'";
        }
        EXPECT_GT(labels, 4) << "the panels' price labels were measured";
        EXPECT_EQ(Screen(), screen);
        const Box wallet = Wallet();
        EXPECT_GE(wallet.lo.x, 0.0f);
        EXPECT_GE(wallet.lo.y, 0.0f);
        EXPECT_LE(wallet.hi.x, screen.x);
        EXPECT_LE(wallet.hi.y, screen.y);
        EXPECT_GT(wallet.hi.x - wallet.lo.x, 60.0f);
    }
}

}  // namespace

namespace {

// Where a world label goes beside the chef and the HUD (screen pixels, y up).
TEST(LabelPlacement, LabelsGiveWayToTheHudAndTheChefButThePadUnderHimStaysReadable) {
    const app::ScreenBox chef{{300, 500}, {360, 600}};
    const std::vector<app::ScreenBox> hud = {{{200, 1160}, {500, 1240}}};  // the wallet
    struct Case {
        const char* name;
        app::ScreenBox label;
        bool standing;
        float alpha, scale;
        glm::vec2 shift;
    } cases[] = {
        {"clear of both: as it is", {{500, 300}, {650, 360}}, false, 1.0f, 1.0f, {0, 0}},
        {"over the chef: faded and smaller", {{280, 560}, {430, 620}}, false, 0.18f, 0.75f, {0, 0}},
        {"just into the wallet: moved below it", {{250, 1140}, {400, 1200}}, false, 1.0f, 1.0f, {0, -46}},
        {"deep under the wallet: not drawn", {{250, 1200}, {400, 1230}}, false, 0.0f, 1.0f, {0, 0}},
        {"the chef's own pad, over him: above his hat", {{280, 560}, {430, 620}}, true, 1.0f, 1.0f, {0, 46}},
        {"the chef's own pad, clear: as it is", {{500, 300}, {650, 360}}, true, 1.0f, 1.0f, {0, 0}},
    };
    for (const Case& c : cases) {
        const app::LabelLook look = app::PlaceLabel(c.label, chef, c.standing, hud, 1280.0f);
        EXPECT_FLOAT_EQ(look.alpha, c.alpha) << c.name;
        EXPECT_FLOAT_EQ(look.scale, c.scale) << c.name;
        EXPECT_NEAR(look.shift.x, c.shift.x, 1e-3f) << c.name;
        EXPECT_NEAR(look.shift.y, c.shift.y, 1e-3f) << c.name;
    }
    // Standing with the HUD right above the chef: the price goes below his feet instead.
    const app::ScreenBox highChef{{300, 1050}, {360, 1150}};
    const app::LabelLook look = app::PlaceLabel({{280, 1100}, {430, 1160}}, highChef, true, hud, 1280.0f);
    EXPECT_FLOAT_EQ(look.alpha, 1.0f);
    EXPECT_NEAR(look.shift.y, 1050.0f - 6.0f - 1160.0f, 1e-3f);
}

}  // namespace
