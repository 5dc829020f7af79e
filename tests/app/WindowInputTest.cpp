// The window's own event handling drives the game: mouse, keyboard and
// gamepad events pushed into SDL's queue (offscreen video driver, no X server)
// move the chef the way they point on screen, and a click on a panel's buy
// button buys the step.

#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/platform/Sanitizers.h"
#if defined(SUSHIYA_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "app/StateDump.h"
#include "app/window/Window.h"
#include "engine/camera/Camera.h"
#include "engine/input/InputService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "game/GameComponents.h"
#include "game/core/Level.h"
#include "game/core/SaveManager.h"
#include "game/player/PlayerController.h"
#include "game/progression/UpgradeUI.h"

namespace {

// A whole window session in process: the store, the runtime and a script that
// runs at the top of every frame, before the window drains SDL's queue.
class WindowInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Offscreen unless the caller chose a driver (e.g. x11 under xvfb-run).
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        game::RegisterGameComponents();
    }

    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    std::unique_ptr<engine::Runtime> runtime;

    /// Runs at most `frames` frames of the real window loop at fixed 1/120 s steps
    /// (fewer once the script sets `finished`). False when this machine has no
    /// offscreen video or the window failed.
    bool RunWindow(int frames, const std::function<void(int)>& script, const std::string& screenshot = "") {
        runtime = std::make_unique<engine::Runtime>(SUSHIYA_CONTENT_DIR, *prefs);
        runtime->LoadSceneNow(0);
        app::WindowOptions options;
        options.fixedStep = true;
        // The phone-shaped window the presses below are laid out for.
        options.width = 720;
        options.height = 1280;
        options.screenshot = screenshot;
        options.frames = frames;
        options.beforeEvents = [&](int frame) {
            if (frame == 0) window = SDL_GL_GetCurrentWindow();
            script(frame);
        };
        int frame = 0;
        IgnoreDriverAllocations(true);
        app::WindowResult result = app::RunWindow(*runtime, options, [&] {
            // By then SDL has loaded the GL driver and the driver has built the shaders;
            // a run that reads pictures back makes the driver build more for good.
            if (frame == 2 && screenshot.empty()) IgnoreDriverAllocations(false);
            return frame++ < frames && !finished;
        }, nullptr);
        IgnoreDriverAllocations(false);
        if (result == app::WindowResult::NoDisplay) return false;
        EXPECT_EQ(result, app::WindowResult::Finished);
        return result == app::WindowResult::Finished;
    }

    // SDL unloads the GL driver at the end of the run, so what the driver keeps
    // for good shows as leaks from an unknown module; the game's own
    // allocations stay checked.
    static void IgnoreDriverAllocations(bool ignore) {
#if defined(SUSHIYA_ASAN)
        static bool ignoring = false;
        if (ignore == ignoring) return;
        ignoring = ignore;
        if (ignore) __lsan_disable();
        else __lsan_enable();
#else
        (void)ignore;
#endif
    }

    // --- events, in window points (origin top-left, y down) as SDL reports them ---
    void PushButton(bool down, glm::vec2 at) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<int>(std::lround(at.x));
        e.button.y = static_cast<int>(std::lround(at.y));
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void PushDrag(glm::vec2 to) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window);
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = static_cast<int>(std::lround(to.x));
        e.motion.y = static_cast<int>(std::lround(to.y));
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void PushKey(SDL_Keycode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void PushAxis(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = static_cast<Uint8>(axis);
        e.caxis.value = value;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // --- what the player sees ------------------------------------------------------
    /// Screen pixels (origin bottom-left) to window points.
    glm::vec2 ToWindow(glm::vec2 pixels) const {
        int drawW = 0, drawH = 0, winW = 0, winH = 0;
        SDL_GL_GetDrawableSize(window, &drawW, &drawH);
        SDL_GetWindowSize(window, &winW, &winH);
        return {pixels.x * static_cast<float>(winW) / static_cast<float>(drawW),
                (static_cast<float>(drawH) - pixels.y) * static_cast<float>(winH) / static_cast<float>(drawH)};
    }
    /// Where a world point shows in the window, through the level's camera now.
    glm::vec2 OnScreen(const glm::vec3& world) const {
        engine::Camera* camera = engine::Camera::Main(*runtime->CurrentScene());
        if (!camera) {
            ADD_FAILURE() << "the level has no main camera";
            return {};
        }
        return ToWindow(glm::vec2(camera->WorldToScreenPoint(world)));
    }
    glm::vec3 Avatar() const {
        const nlohmann::json p = app::VisibleState(*runtime)["player"]["position"];
        return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
    }
    /// The centre of a graphic as the window drew it last frame, in window points.
    std::optional<glm::vec2> DrawnCentre(const engine::UIGraphic& graphic) const {
        std::vector<engine::UIDrawItem> items;
        runtime->CurrentScene()->System<engine::UISystem>().CollectDrawList(items);
        for (const engine::UIDrawItem& item : items)
            if (item.graphic == &graphic)
                return ToWindow(glm::vec2(item.localToScreen * glm::vec4(item.rect.Center(), 0.0f, 1.0f)));
        return std::nullopt;
    }

    SDL_Window* window = nullptr;
    bool finished = false;
};

// --- moving ------------------------------------------------------------------------------

enum class Device { Drag, Keys, Gamepad };

struct MoveCase {
    const char* name;
    Device device;
    glm::vec2 direction;  ///< on screen, window points (y down), unit length
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class WindowMove : public WindowInput, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(WindowMove, TheChefWalksTheWayTheInputPointsOnScreen) {
    const MoveCase& c = GetParam();
    constexpr int kSettle = 30, kHold = 60;
    // Below the chef, clear of the HUD and the pad labels.
    const glm::vec2 press(360.0f, 900.0f);
    glm::vec3 start{0.0f}, end{0.0f}, afterRelease{0.0f};
    glm::vec2 moved{0.0f};
    auto input = [&](bool on) {
        switch (c.device) {
            case Device::Drag:
                if (on) {
                    PushButton(true, press);
                    PushDrag(press + c.direction * 45.0f);
                    PushDrag(press + c.direction * 90.0f);  // 0.9 of the pointer radius at this size
                } else {
                    PushButton(false, press + c.direction * 90.0f);
                }
                break;
            case Device::Keys: {
                SDL_Keycode key = c.direction.x > 0.5f    ? SDLK_d
                                  : c.direction.x < -0.5f ? SDLK_LEFT
                                  : c.direction.y < 0.0f  ? SDLK_w
                                                          : SDLK_DOWN;
                PushKey(key, on);
                break;
            }
            case Device::Gamepad:
                PushAxis(SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(on ? c.direction.x * 30000.0f : 0.0f));
                PushAxis(SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(on ? c.direction.y * 30000.0f : 0.0f));
                break;
        }
    };
    bool ran = RunWindow(kSettle + kHold + 30, [&](int frame) {
        if (frame == kSettle) {
            start = Avatar();
            input(true);
        }
        if (frame == kSettle + kHold) {
            end = Avatar();
            // Both through the camera of now: the camera follows the chef.
            moved = OnScreen(end) - OnScreen(start);
            input(false);
        }
        if (frame == kSettle + kHold + 29) {
            afterRelease = Avatar();
            finished = true;
        }
    });
    if (!ran && !HasFailure()) GTEST_SKIP() << "no offscreen video on this machine";
    ASSERT_TRUE(ran);
    ASSERT_GT(glm::length(moved), 40.0f) << "the chef hardly moved: from (" << start.x << ", " << start.z << ") to ("
                                         << end.x << ", " << end.z << ")";
    EXPECT_GT(glm::dot(glm::normalize(moved), c.direction), 0.95f)
        << "moved (" << moved.x << ", " << moved.y << ") on screen";
    EXPECT_LT(glm::length(afterRelease - end), 0.3f) << "the chef kept walking after the input let go";
}

const float kDiagonal = std::sqrt(0.5f);

INSTANTIATE_TEST_SUITE_P(
    Devices, WindowMove,
    ::testing::Values(MoveCase{"DragRight", Device::Drag, {1.0f, 0.0f}}, MoveCase{"DragUp", Device::Drag, {0.0f, -1.0f}},
                      MoveCase{"DragDownLeft", Device::Drag, {-kDiagonal, kDiagonal}},
                      MoveCase{"KeyD", Device::Keys, {1.0f, 0.0f}}, MoveCase{"KeyW", Device::Keys, {0.0f, -1.0f}},
                      MoveCase{"ArrowLeft", Device::Keys, {-1.0f, 0.0f}},
                      MoveCase{"GamepadLeft", Device::Gamepad, {-1.0f, 0.0f}},
                      MoveCase{"GamepadUpRight", Device::Gamepad, {kDiagonal, -kDiagonal}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// The stick drawn for keys and pads sits at the bottom centre of the window and
// keeps the look it has on a phone, whatever the window's size.
TEST_F(WindowInput, TheRestingStickIsLaidOutForTheWindow) {
    engine::JoystickView view;
    int width = 0, height = 0;
    bool ran = RunWindow(45, [&](int frame) {
        if (frame == 30) PushKey(SDLK_d, true);
        if (frame == 40) {
            view = runtime->Service<engine::InputService>().View();
            SDL_GL_GetDrawableSize(window, &width, &height);
            PushKey(SDLK_d, false);
        }
    });
    if (!ran && !HasFailure()) GTEST_SKIP() << "no offscreen video on this machine";
    ASSERT_TRUE(ran);
    ASSERT_TRUE(view.visible);
    EXPECT_NEAR(view.origin.x, static_cast<float>(width) * 0.5f, 1.0f);
    EXPECT_LT(view.origin.y, static_cast<float>(height) * 0.5f) << "the stick is not in the lower half";
    // On the 1080-wide phone the radius is 150 pixels: the same share of the screen here.
    EXPECT_NEAR(view.radius / static_cast<float>(width), 150.0f / 1080.0f, 0.005f);
    EXPECT_NEAR(glm::length(view.knob - view.origin), view.radius, 1.0f) << "D holds the stick fully right";
}

// --- buying --------------------------------------------------------------------------------

struct BuyCase {
    const char* name;
    int row;              ///< from 1
    std::int64_t wallet;  ///< money at the start
    bool bought;
};

void PrintTo(const BuyCase& c, std::ostream* os) { *os << c.name; }

class WindowBuy : public WindowInput, public ::testing::WithParamInterface<BuyCase> {};

// Walks the chef into the player-upgrade zone by dragging toward it, lets go,
// then clicks the row's buy button where the window drew it.
TEST_P(WindowBuy, ClickingABuyButtonBuysTheStep) {
    const BuyCase& c = GetParam();
    prefs->SetInt("Level", 1);
    prefs->SetInt("玩家升级系统1", 1);  // the player-upgrade zone is open
    prefs->SetString("Money", std::to_string(c.wallet));

    enum class Phase { Settle, Walk, Wait, Click, Done } phase = Phase::Settle;
    const glm::vec2 press(360.0f, 900.0f);
    glm::vec2 pointer = press;
    int phaseFrame = 0;
    std::string stat, stepBefore, stepAfter;
    std::int64_t price = -1, moneyBefore = -1, moneyAfter = -1;
    bool clickedOnDrawnButton = false;
    auto panel = [&] {
        const game::Level* level = runtime->CurrentScene()->FindSystem<game::Level>();
        game::SaveManager* save = level ? level->Save() : nullptr;
        return save ? save->玩家升级面板获取() : nullptr;
    };
    auto zone = [&]() -> engine::GameObject* { return runtime->CurrentScene()->FindByName("PlayerZone"); };

    bool ran = RunWindow(900, [&](int frame) {
        ++phaseFrame;
        switch (phase) {
            case Phase::Settle:
                if (frame < 30) return;
                ASSERT_NE(zone(), nullptr) << "level 1 has no PlayerZone";
                PushButton(true, press);
                phase = Phase::Walk, phaseFrame = 0;
                return;
            case Phase::Walk: {
                engine::GameObject* p = panel();
                if (p && p->ActiveInHierarchy()) {
                    PushButton(false, pointer);
                    phase = Phase::Wait, phaseFrame = 0;
                    return;
                }
                // Steer: hold the drag toward the zone as it shows on screen.
                glm::vec2 toward = OnScreen(zone()->GetTransform().Position()) - OnScreen(Avatar());
                if (glm::length(toward) > 1.0f) pointer = press + glm::normalize(toward) * 140.0f;
                PushDrag(pointer);
                return;
            }
            case Phase::Wait: {
                if (phaseFrame < 20) return;
                auto* ui = panel()->GetComponent<game::UpgradeUI>();
                ASSERT_NE(ui, nullptr);
                const std::size_t i = static_cast<std::size_t>(c.row - 1);
                ASSERT_LT(i, ui->eventStr.size());
                stat = ui->eventStr[i];
                price = ui->curNeed.at(i);
                nlohmann::json state = app::VisibleState(*runtime);
                stepBefore = state["upgrades"][stat].get<std::string>();
                moneyBefore = state["wallet"]["money"].get<std::int64_t>();
                engine::GameObject& badge = ui->needMoneyText[i]->GetTransform().Parent()->GetObject();
                auto* image = badge.GetComponent<engine::UIImage>();
                ASSERT_NE(image, nullptr) << "the price badge has no image";
                std::optional<glm::vec2> at = DrawnCentre(*image);
                ASSERT_TRUE(at) << "the buy button of row " << c.row << " was not drawn";
                clickedOnDrawnButton = true;
                PushButton(true, *at);
                PushButton(false, *at);
                phase = Phase::Click, phaseFrame = 0;
                return;
            }
            case Phase::Click:
                if (phaseFrame < 10) return;
                {
                    nlohmann::json state = app::VisibleState(*runtime);
                    stepAfter = state["upgrades"][stat].get<std::string>();
                    moneyAfter = state["wallet"]["money"].get<std::int64_t>();
                }
                phase = Phase::Done;
                finished = true;
                return;
            case Phase::Done:
                return;
        }
    });
    if (!ran && !HasFailure()) GTEST_SKIP() << "no offscreen video on this machine";
    ASSERT_TRUE(ran);
    ASSERT_TRUE(clickedOnDrawnButton) << "the chef never reached the player-upgrade zone (phase "
                                      << static_cast<int>(phase) << ", at " << Avatar().x << ", " << Avatar().z << ")";
    ASSERT_EQ(phase, Phase::Done);
    ASSERT_GT(price, 0);
    // Steps read "bought/steps".
    auto bought = [](const std::string& step) { return std::stoi(step.substr(0, step.find('/'))); };
    if (c.bought) {
        EXPECT_EQ(bought(stepAfter), bought(stepBefore) + 1) << stat << ": " << stepBefore << " -> " << stepAfter;
        EXPECT_EQ(moneyAfter, moneyBefore - price);
    } else {
        EXPECT_EQ(stepAfter, stepBefore) << stat;
        EXPECT_EQ(moneyAfter, moneyBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowBuy,
                         ::testing::Values(BuyCase{"CarryWithMoney", 1, 100000, true},
                                           BuyCase{"SpeedWithMoney", 2, 100000, true},
                                           BuyCase{"BeltWithMoney", 3, 100000, true},
                                           BuyCase{"CarryWithoutMoney", 1, 10, false}),
                         [](const ::testing::TestParamInfo<BuyCase>& info) { return std::string(info.param.name); });

// --- the screenshot key -------------------------------------------------------------------

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// F12 saves the frame the window is showing, beside the ones saved before; the
// --screenshot of the same frame (taken after it is drawn) is the reference.
TEST_F(WindowInput, F12SavesTheFrameOnScreenWithoutReplacingOlderOnes) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("sushiya-f12-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    { std::ofstream(dir / "sushiya-screenshot-1.png") << "an older screenshot"; }
    constexpr int kFrames = 41;
    bool ran = RunWindow(kFrames, [&](int frame) {
        if (frame == kFrames - 1) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.windowID = SDL_GetWindowID(window);
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = SDLK_F12;
            e.key.keysym.scancode = SDL_SCANCODE_F12;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
    }, (dir / "reference.png").string());
    fs::current_path(before);
    if (!ran && !HasFailure()) GTEST_SKIP() << "no offscreen video on this machine";
    ASSERT_TRUE(ran);
    EXPECT_EQ(Contents(dir / "sushiya-screenshot-1.png"), "an older screenshot");
    ASSERT_TRUE(fs::exists(dir / "sushiya-screenshot-2.png")) << "F12 saved nothing";
    const std::string reference = Contents(dir / "reference.png");
    ASSERT_FALSE(reference.empty());
    EXPECT_TRUE(Contents(dir / "sushiya-screenshot-2.png") == reference)
        << "F12 saved another picture than the frame it was pressed in";
    fs::remove_all(dir);
}

}  // namespace
