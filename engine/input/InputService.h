#pragma once
// The on-screen joystick's input for one run: the front-end feeds it from the
// devices, scripts and autoplay set it directly, and a recording replays it.
// The scene's InputSystem reads it once per frame, in the input stage, and
// drives the Joystick components from it.
//
// Devices (between frames, from the front-end; pixels with origin bottom-left):
//   PointerDown / PointerMove / PointerUp   mouse or touch. A press on a UI
//       raycast target is a click (delivered at release, in the next input
//       stage); any other press holds the stick, deflected by the drag from
//       where the press started, over `pointerRadius` pixels, at most 1 long.
//   SetKey                                  W A S D and the arrow keys.
//   SetGamepadStick                         left stick, y up; inside the dead
//                                           zone it does not hold the stick.
// Scripts: SetStick(deflection) holds it, Release() lets go; they win over
// the devices. While a replay runs, only the replay drives the stick.
//
// Sources, strongest first: replay, script, pointer, keys, gamepad.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <glm/vec2.hpp>
#include <iosfwd>
#include <memory>
#include <vector>

#include "engine/input/InputRecording.h"
#include "engine/scene/Runtime.h"

namespace engine {

class Scene;

enum class StickKey { W, A, S, D, Up, Left, Down, Right };
enum class StickSource { None, Replay, Script, Pointer, Keys, Gamepad };

/// The stick as one frame sees it.
struct StickState {
    bool held = false;
    glm::vec2 deflection{0.0f};  ///< x right, y up (forward); length at most 1
    StickSource source = StickSource::None;
    /// Same hold and deflection (the source does not matter to the game).
    bool SameInput(const StickState& o) const { return held == o.held && deflection == o.deflection; }
};

/// What the front-end draws for the stick, screen pixels.
struct JoystickView {
    bool visible = false;     ///< the stick is held
    glm::vec2 origin{0.0f};   ///< the base: where the press started (or `restPosition`)
    glm::vec2 knob{0.0f};     ///< the handle: origin + deflection × radius
    float radius = 0.0f;      ///< how far the handle may go
};

class InputService : public RuntimeService {
public:
    /// Detached: for bare test scenes (an InputSystem without a runtime makes one).
    InputService() = default;
    /// Per run: makes sure every scene of the run gets an InputSystem.
    explicit InputService(Runtime& runtime);
    ~InputService() override;

    /// Drag distance in pixels for a full deflection.
    float pointerRadius = 150.0f;
    /// Gamepad deflections shorter than this do not hold the stick; the rest is rescaled to 0..1.
    float gamepadDeadZone = 0.2f;
    /// Where the stick is drawn when keys, gamepad, script or replay hold it, pixels.
    glm::vec2 restPosition{540.0f, 420.0f};

    // --- devices -------------------------------------------------------------
    void PointerDown(const glm::vec2& pixels);
    void PointerMove(const glm::vec2& pixels);
    void PointerUp(const glm::vec2& pixels);
    void SetKey(StickKey key, bool down);
    void SetGamepadStick(const glm::vec2& axes);

    // --- scripts and autoplay ---------------------------------------------------
    /// Holds the stick at `deflection` (longer than 1: shortened to 1) until Release().
    void SetStick(const glm::vec2& deflection);
    void Release();
    /// A click at a screen point, hit-tested in the next input stage.
    void QueueClick(const glm::vec2& pixels);

    // --- state ---------------------------------------------------------------
    /// The stick as the devices and scripts hold it now (may change before the next frame).
    StickState LiveStick() const;
    /// The stick as this frame's input stage saw it.
    const StickState& FrameStick() const { return frameStick; }
    /// This frame's clicks, in order; transient: valid until the next BeginFrame.
    const std::vector<glm::vec2>& FrameClicks() const { return frameClicks; }
    JoystickView View() const;

    // --- record and replay ------------------------------------------------------
    /// Records every change the input stage sees to `out`, which must outlive the recording.
    void RecordTo(std::ostream& out);
    /// Records to a file (throws InputRecordingError when it cannot be written).
    void RecordToFile(const std::filesystem::path& file);
    /// Ends the recording; a stick still held is written once more on the last frame seen,
    /// so a replay of the same length holds it to the end.
    void StopRecording();
    /// Replays events (frame numbers ascending) instead of the devices and scripts, until they run out.
    void Replay(std::vector<InputEvent> events);
    /// Replays a recording file (throws InputRecordingError saying where it is wrong).
    void ReplayFile(const std::filesystem::path& file);
    /// A replay drives the input (until the frame of its last event has passed).
    bool Replaying() const { return replaying; }

    // --- used by the InputSystem --------------------------------------------------
    /// Stage 3 of frame `frame`: applies due replay events, fixes this frame's
    /// stick and clicks, records what changed. Once per frame number.
    void BeginFrame(std::uint64_t frame);
    /// The scene whose UI catches presses (null: none).
    void SetUIScene(Scene* scene) { uiScene = scene; }
    Scene* UIScene() const { return uiScene; }

private:
    bool PressIsOnUI(const glm::vec2& pixels) const;
    void Write(const InputEvent& event);

    Runtime* runtime = nullptr;
    Scene* uiScene = nullptr;

    bool pointerHeld = false, pointerOnUI = false;
    glm::vec2 pointerOrigin{0.0f}, pointerNow{0.0f};
    std::array<bool, 8> keys{};
    glm::vec2 gamepad{0.0f};
    bool scripted = false;
    glm::vec2 scriptedDeflection{0.0f};
    std::vector<glm::vec2> queuedClicks;

    std::vector<InputEvent> replay;
    std::size_t replayNext = 0;
    bool replaying = false;
    StickState replayStick;

    std::ostream* recording = nullptr;
    std::unique_ptr<std::ofstream> recordingFile;
    StickState recordedStick;
    std::uint64_t lastWrittenFrame = 0;

    std::uint64_t lastFrame = 0;
    bool begun = false;
    StickState frameStick;
    std::vector<glm::vec2> frameClicks;
};

}  // namespace engine
