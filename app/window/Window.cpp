/*
 * Runs the game in an SDL window with an OpenGL 3.3 context: opens it, loops over input,
 * simulation and drawing, and takes everything down again. Each pass feeds mouse, touch, keyboard
 * and gamepad events to the input service, advances the runtime by one time step, then draws the
 * 3D scene and lays the ImGui-based UI over it. Screenshots are read from the back buffer, so they
 * are taken after drawing and before the swap. The helpers above the loop choose the camera, the
 * window's first place and a free screenshot name. When no window or context can be had, the
 * caller is told so and can go on headless.
 */
#include "app/window/Window.h"

// Must come before the GL header is included, because the macro makes that header declare the
// extension functions' prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include "app/window/GlslHeader.h"
#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "app/window/GameView.h"
#include "app/window/GoalPointer.h"
#include "app/window/Renderer.h"
#include "app/window/UIRenderer.h"
#include "app/window/WindowPlacement.h"
#include "engine/audio/AudioService.h"
#include "engine/camera/Camera.h"
#include "engine/haptics/HapticsService.h"
#include "engine/input/InputService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/UISystem.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace app {

namespace {

/// Frames drawn before a --screenshot (so the picture is not the first one the driver makes).
constexpr int kDrawnBeforeScreenshot = 3;
/// The background loop sits well under the cues.
constexpr float kBackgroundVolume = 0.22f;

// Prefers the scene's main Camera component with its own matrices. Without one it builds a view
// from the object tagged MainCamera, and without that from a fixed pose: 14 up, 12 back, looking
// 45 degrees down along +z.
CameraView FindCamera(engine::Scene& scene, int width, int height) {
    CameraView view;
    if (engine::Camera* main = engine::Camera::Main(scene)) {
        view.view = main->ViewMatrix();
        view.projection = main->ProjectionMatrix();
        view.position = main->GetTransform().Position();
        view.mirrored = true;
        // Only this path sets the mirrored flag; the fallback below leaves it at its default.
        return view;
    }
    const engine::GameObject* cam = scene.FindWithTag("MainCamera");
    glm::vec3 pos(0, 14, -12), forward = glm::normalize(glm::vec3(0, -1, 1)), up(0, 1, 0);
    if (cam) {
        pos = cam->GetTransform().Position();
        forward = cam->GetTransform().Forward();
        up = cam->GetTransform().Up();
    }
    view.position = pos;
    view.view = glm::lookAtLH(pos, pos + forward, up);
    // A minimised window can report height 0; an aspect of 1 avoids dividing by it.
    float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    // Left-handed to match lookAtLH above, with the -1..1 clip depth OpenGL expects.
    view.projection = glm::perspectiveLH_NO(glm::radians(40.0f), aspect, 0.3f, 300.0f);
    return view;
}

// The first of sushiya-screenshot-1.png, -2, ... in the working folder not taken yet:
// a new screenshot never replaces an older one.
std::string FreeScreenshotName() {
    // Takes the lowest free number, so a gap is filled: with 1 and 3 present the result is 2. The
    // error_code overload keeps a failed check from throwing out of the frame loop.
    for (int n = 1;; ++n) {
        std::string name = "sushiya-screenshot-" + std::to_string(n) + ".png";
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) return name;
    }
}

// Needs SDL's video subsystem to be running. SDL reports an error as a negative count, which skips
// the loop and gives an empty list; displays that cannot be queried or have no area are left out.
std::vector<WindowRect> UsableDisplays() {
    std::vector<WindowRect> out;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

// Given size, else the remembered window, else the largest 9:16 that fits the first display.
WindowRect Placement(const WindowOptions& options) {
    // The first rule that applies wins, so an explicit size overrides a screenshot's fixed size,
    // and both override the remembered window. With no usable display, a 720 x 1280 area at the
    // origin stands in for the first one.
    const std::vector<WindowRect> displays = UsableDisplays();
    const WindowRect first = displays.empty() ? WindowRect{0, 0, 720, 1280} : displays.front();
    if (options.width > 0 && options.height > 0) return Centred(first, options.width, options.height);
    // Screenshots are the same picture on every machine.
    if (!options.screenshot.empty()) return Centred(first, 720, 1280);
    // A settings file that cannot be read is reported but not fatal, and a remembered window that
    // no longer fits the present displays is dropped; both end at the default portrait size.
    if (!options.settingsFile.empty()) {
        std::string error;
        std::optional<WindowRect> remembered = LoadWindowSettings(options.settingsFile, error);
        if (!error.empty()) std::fprintf(stderr, "sushiya: %s; the window opens at its default size\n", error.c_str());
        if (remembered && StillFits(*remembered, displays)) return *remembered;
    }
    return FitPortrait(first);
}

}  // namespace

// Reads the current framebuffer, so call it with the GL context current, after drawing and before
// the swap. Returns false when the PNG cannot be written.
bool SaveScreenshot(const std::string& path, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Rows are packed without padding, as the width * 4 stride used below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up; PNG rows top-down.
    std::vector<unsigned char> flipped(pixels.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // With height 3, output row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[static_cast<std::size_t>(height - 1 - y) * row], row, &flipped[static_cast<std::size_t>(y) * row]);
    // Blending can leave alpha below 255 in the framebuffer, which would make the PNG partly
    // transparent; every fourth byte, from index 3, is made opaque.
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    if (!stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(row))) {
        std::fprintf(stderr, "sushiya: cannot write the screenshot %s\n", path.c_str());
        return false;
    }
    return true;
}

// Blocks until the window is done. NoDisplay means nothing was simulated, and each early return
// first undoes what was opened before it. A false from perFrame or a true from stopRequested ends
// the loop before that pass simulates, and the normal clean-up still runs.
WindowResult RunWindow(engine::Runtime& runtime, const WindowOptions& options, const std::function<bool()>& perFrame,
                       const std::function<bool()>& stopRequested) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "sushiya: no display (%s); running headless\n", SDL_GetError());
        return WindowResult::NoDisplay;
    }
    // SDL applies these attributes when the window is created, so they have to be set before it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const WindowRect placed = Placement(options);
    int width = placed.w, height = placed.h;
    SDL_Window* window = SDL_CreateWindow("sushiya", placed.x, placed.y, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE |
                                              (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!window) {
        std::fprintf(stderr, "sushiya: cannot open a window (%s); running headless\n", SDL_GetError());
        SDL_Quit();
        return WindowResult::NoDisplay;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "sushiya: no OpenGL 3.3 context (%s); running headless\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return WindowResult::NoDisplay;
    }
    // Swaps do not wait for the display's refresh; the delay at the end of the loop sets the pace
    // instead.
    SDL_GL_SetSwapInterval(0);
    WindowResult result = WindowResult::Finished;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Keeps ImGui from writing its own imgui.ini into the working folder.
    ImGui::GetIO().IniFilename = nullptr;
    ImFontConfig fontConfig;
    // Glyphs are rasterised large because the UI renderer scales this one font for every text.
    fontConfig.SizePixels = 48.0f;
    ImFont* font = ImGui::GetIO().Fonts->AddFontDefault(&fontConfig);
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init(SUSHIYA_GLSL_VERSION);
    // Opened only now that window and context exist, so the NoDisplay returns above leave sound
    // and rumble untouched.
    runtime.Service<engine::AudioService>().OpenDevice();
    runtime.Service<engine::HapticsService>().OpenGamepadRumble();
    engine::InputService& input = runtime.Service<engine::InputService>();
    // The stick's size and resting place are laid out for the headless screen (a phone's
    // 1080 × 1920); the window scales them as the UI canvases scale.
    const glm::vec2 layoutScreen = runtime.Service<engine::ScreenService>().size;
    // Both layout values are kept as they were, since the loop overwrites the service's fields
    // every pass; scaling the current values instead would compound.
    const float layoutRadius = input.pointerRadius;
    const glm::vec2 layoutRest = input.restPosition;
    {
        // The enclosing block destroys the renderer while the GL context still exists; the context
        // is deleted after it.
        auto renderer = std::make_unique<Renderer>();
        UIRenderer ui(font);
        GameView view;
        GoalPointer pointer;
        std::vector<FloorMark> floorMarks;
        float sinceDrawn = 0.0f;
        // The last place and size of the window while it was not fullscreen.
        WindowRect windowed = placed;
        // Does nothing while fullscreen, minimised or maximised, so the last ordinary place and
        // size survive for the settings file.
        auto keepWindowed = [&] {
            if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) return;
            SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
            SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        };
        // A renderer that failed to set up skips the loop but still goes through the whole
        // clean-up below.
        if (!renderer->Ok()) result = WindowResult::Failed;
        Uint64 last = SDL_GetPerformanceCounter();
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        int frame = 0;
        bool running = result == WindowResult::Finished;
        bool fullscreen = options.fullscreen;
        bool keyShot = false;
        const bool fixedStep = options.fixedStep || !options.screenshot.empty();
        // SDL sends axis events only for opened controllers; it announces the ones
        // already plugged in as added at start-up.
        std::vector<SDL_GameController*> controllers;
        glm::vec2 padAxes(0.0f);
        while (running) {
            // Runs before polling, so an SDL event queued here is handled in the same pass.
            if (options.beforeEvents) options.beforeEvents(frame);
            SDL_Event e;
            int drawW = width, drawH = height, winW = width, winH = height;
            SDL_GL_GetDrawableSize(window, &drawW, &drawH);
            SDL_GetWindowSize(window, &winW, &winH);
            // Events come in window points; the game works in drawable pixels, origin bottom-left.
            auto toPixels = [&](int x, int y) {
                // In a 400 x 800 point window with 800 x 1600 pixels, a click at (100, 200)
                // becomes (200, 1200).
                float sx = winW > 0 ? static_cast<float>(drawW) / static_cast<float>(winW) : 1.0f;
                float sy = winH > 0 ? static_cast<float>(drawH) / static_cast<float>(winH) : 1.0f;
                return glm::vec2(static_cast<float>(x) * sx, static_cast<float>(drawH) - static_cast<float>(y) * sy);
            };
            auto key = [&](SDL_Keycode k, bool down) {
                switch (k) {
                    case SDLK_w: input.SetKey(engine::StickKey::W, down); break;
                    case SDLK_a: input.SetKey(engine::StickKey::A, down); break;
                    case SDLK_s: input.SetKey(engine::StickKey::S, down); break;
                    case SDLK_d: input.SetKey(engine::StickKey::D, down); break;
                    case SDLK_UP: input.SetKey(engine::StickKey::Up, down); break;
                    case SDLK_LEFT: input.SetKey(engine::StickKey::Left, down); break;
                    case SDLK_DOWN: input.SetKey(engine::StickKey::Down, down); break;
                    case SDLK_RIGHT: input.SetKey(engine::StickKey::Right, down); break;
                    default: break;
                }
            };
            while (SDL_PollEvent(&e)) {
                ImGui_ImplSDL2_ProcessEvent(&e);
                if (e.type == SDL_QUIT) running = false;
                if (e.type == SDL_WINDOWEVENT &&
                    (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                    keepWindowed();
                if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT)
                    input.PointerDown(toPixels(e.button.x, e.button.y));
                // Motion counts only while the left button is held, so hovering does not move the
                // pointer.
                if (e.type == SDL_MOUSEMOTION && (e.motion.state & SDL_BUTTON_LMASK))
                    input.PointerMove(toPixels(e.motion.x, e.motion.y));
                if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT)
                    input.PointerUp(toPixels(e.button.x, e.button.y));
                if (e.type == SDL_FINGERDOWN || e.type == SDL_FINGERMOTION || e.type == SDL_FINGERUP) {
                    // SDL gives touches as 0..1 fractions from the top left: (0.5, 0.25) on 1080 x
                    // 1920 pixels becomes (540, 1440).
                    glm::vec2 p(e.tfinger.x * static_cast<float>(drawW), (1.0f - e.tfinger.y) * static_cast<float>(drawH));
                    if (e.type == SDL_FINGERDOWN) input.PointerDown(p);
                    else if (e.type == SDL_FINGERMOTION) input.PointerMove(p);
                    else input.PointerUp(p);
                }
                if (e.type == SDL_CONTROLLERDEVICEADDED)
                    if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) controllers.push_back(pad);
                if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
                    // For a removal the event carries an instance id, while the added event above
                    // carries a device index, hence the lookup. The result is null for a pad that
                    // was not opened.
                    SDL_GameController* gone = SDL_GameControllerFromInstanceID(e.cdevice.which);
                    auto it = std::find(controllers.begin(), controllers.end(), gone);
                    if (gone && it != controllers.end()) {
                        SDL_GameControllerClose(gone);
                        controllers.erase(it);
                    }
                    // An unplugged pad must not leave the chef walking.
                    padAxes = glm::vec2(0.0f);
                    input.SetGamepadStick(padAxes);
                }
                if (e.type == SDL_CONTROLLERAXISMOTION &&
                    (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)) {
                    // The axis runs from -32768 to 32767, so full negative travel would land just
                    // below -1 without the max.
                    float value = std::max(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f);
                    // SDL's y axis points down; the stick's points up (forward).
                    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) padAxes.x = value;
                    else padAxes.y = -value;
                    input.SetGamepadStick(padAxes);
                }
                if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && !e.key.repeat) key(e.key.keysym.sym, e.type == SDL_KEYDOWN);
                if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11) {
                    fullscreen = !fullscreen;
                    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                }
                // Saved once this frame is drawn: after a swap the back buffer holds no defined picture.
                if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12 && !e.key.repeat) keyShot = true;
            }
            if (!running || (stopRequested && stopRequested())) break;
            Uint64 now = SDL_GetPerformanceCounter();
            double dt = static_cast<double>(now - last) / frequency;
            last = now;
            // Screenshots and scripted runs use the headless frame time, so they are repeatable.
            if (fixedStep) dt = 1.0 / 120.0;
            // After a stall, say 2 seconds of dragging the window, the game advances by only 0.1 s
            // instead of making one huge step.
            dt = std::clamp(dt, 0.0, 0.1);
            if (perFrame && !perFrame()) break;
            // Read again because the events just handled may have resized the window; simulation,
            // drawing and screenshots below all use this size.
            SDL_GL_GetDrawableSize(window, &width, &height);
            runtime.Service<engine::ScreenService>().size = glm::vec2(width, height);
            if (width > 0 && height > 0) {
                const glm::vec2 scale = glm::vec2(width, height) / layoutScreen;
                // The radius takes the geometric mean of both scales, the resting place each axis
                // on its own. From 1080 x 1920 to 2160 x 960 the scale is (2, 0.5): the radius
                // stays the same while the rest point moves.
                input.pointerRadius = layoutRadius * std::sqrt(scale.x * scale.y);
                input.restPosition = layoutRest * scale;
            }
            runtime.Simulate(dt);
            {
                // The background loop follows the options' Sound switch (kept in the store).
                const engine::PreferenceStore& prefs = runtime.Prefs();
                // A store without the key counts as sound on.
                const bool soundOn = !prefs.HasKey("Sound") || prefs.GetInt("Sound") != 0;
                runtime.Service<engine::AudioService>().SetBackgroundLoop(soundOn, kBackgroundVolume);
            }
            // Adds up over passes that are not drawn, so the pointer and UI easing receive all the
            // time since the last drawn frame.
            sinceDrawn += static_cast<float>(dt);
            // A --screenshot run after minutes of play draws only its last frames: the game
            // does not depend on drawing, and with software GL every drawn frame is dear.
            const bool draw = options.screenshot.empty() || frame + kDrawnBeforeScreenshot >= std::max(options.frames, 1);
            // With 600 frames asked for, passes 597, 598 and 599 draw. Without a screenshot path
            // every pass does.
            if (draw) {
                ImGui_ImplOpenGL3_NewFrame();
                ImGui_ImplSDL2_NewFrame();
                // The UI draws in drawable pixels, which outnumber window points on a high-DPI screen.
                ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
                // DisplaySize is already in pixels, so the scale must be 1. Both are set after the
                // SDL backend's NewFrame, which writes its own values, and before ImGui's
                // NewFrame, which reads them.
                ImGui::GetIO().DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
                ImGui::NewFrame();
                if (engine::Scene* scene = runtime.CurrentScene()) {
                    // The view is refreshed first because the pointer, its floor marks and the UI
                    // labels all work from it.
                    ReadGameView(runtime, view);
                    pointer.Update(view, sinceDrawn);
                    floorMarks.clear();
                    pointer.Marks(view, scene->Time(), floorMarks);
                    renderer->Draw(*scene, FindCamera(*scene, width, height), width, height, scene->Time(), floorMarks);
                    ui.Draw(runtime, *scene, static_cast<float>(height), view, sinceDrawn);
                }
                sinceDrawn = 0.0f;
                // Only here do the collected UI draw lists reach GL, which puts them over the 3D
                // scene already drawn.
                ImGui::Render();
                ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            }
            ++frame;
            // An F12 press during an undrawn pass stays pending until a pass draws.
            if (keyShot && draw) {
                keyShot = false;
                glFinish();
                std::string file = FreeScreenshotName();
                if (SaveScreenshot(file, width, height)) std::fprintf(stderr, "sushiya: saved %s\n", file.c_str());
            }
            // The counter was already raised, so a frames value of 0 or 1 saves after the first
            // pass. The pass that meets this condition also meets the draw condition, so the
            // picture is current.
            if (!options.screenshot.empty() && frame >= std::max(options.frames, 1)) {
                glFinish();
                if (!SaveScreenshot(options.screenshot, width, height)) result = WindowResult::Failed;
                running = false;
            }
            if (draw) SDL_GL_SwapWindow(window);
            runtime.EndFrame();
            // Measured in scene time, not wall time; a negative value sets no limit.
            if (options.seconds >= 0 && runtime.CurrentScene() && runtime.CurrentScene()->Time() >= options.seconds)
                running = false;
            // Pace to the target frame rate without burning a core.
            double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
            // Targets below 30 are paced as 30. At 60 the budget is 16.7 ms, so a pass that took 5
            // ms sleeps 11 ms, the fraction being cut off. Fixed-step runs do not sleep.
            double budget = 1.0 / std::max(runtime.targetFrameRate, 30);
            if (!fixedStep && spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
        }
        for (SDL_GameController* pad : controllers) SDL_GameControllerClose(pad);
        // Catches a last move or resize; if the window closes while fullscreen, the earlier
        // windowed place is kept and saved.
        keepWindowed();
        if (!options.settingsFile.empty()) {
            std::string error;
            if (!SaveWindowSettings(options.settingsFile, windowed, error))
                std::fprintf(stderr, "sushiya: the window's place is not remembered: %s\n", error.c_str());
        }
    }
    // Taken down in reverse order: the OpenGL backend frees its objects while the GL context is
    // alive, and both backends go before the ImGui context they belong to.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return result;
}

}  // namespace app
