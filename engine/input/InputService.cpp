#include "engine/input/InputService.h"

#include <cmath>
#include <ostream>

#include "engine/input/InputSystem.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {

glm::vec2 ClampLength(const glm::vec2& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return glm::vec2(0.0f);
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 1.0f ? v / length : v;
}

}  // namespace

InputService::InputService(Runtime& rt) : runtime(&rt) {
    // Every scene of the run reads the stick, also scenes without a joystick
    // (a recording must see every frame's clicks). The hook asks the runtime,
    // never this object, so a replaced service leaves nothing dangling.
    Runtime* r = &rt;
    rt.onSceneLoaded.push_back([r](Scene& scene) {
        if (r->FindService<InputService>()) scene.System<InputSystem>();
    });
    if (Scene* current = rt.CurrentScene()) current->System<InputSystem>();
}

InputService::~InputService() { StopRecording(); }

bool InputService::PressIsOnUI(const glm::vec2& pixels) const {
    if (!uiScene) return false;
    UISystem* ui = uiScene->FindSystem<UISystem>();
    return ui && ui->Raycast(pixels) != nullptr;
}

// While a replay runs the devices and scripts are not listened to at all, so
// nothing pressed during it is still held when it ends; letting go always counts.
void InputService::PointerDown(const glm::vec2& pixels) {
    if (replaying) return;
    if (PressIsOnUI(pixels)) {
        pointerOnUI = true;
        pointerHeld = false;
        return;
    }
    pointerOnUI = false;
    pointerHeld = true;
    pointerOrigin = pointerNow = pixels;
}

void InputService::PointerMove(const glm::vec2& pixels) {
    if (pointerHeld && !replaying) pointerNow = pixels;
}

void InputService::PointerUp(const glm::vec2& pixels) {
    if (pointerOnUI) {
        pointerOnUI = false;
        QueueClick(pixels);
        return;
    }
    pointerHeld = false;
    pointerNow = pixels;
}

void InputService::SetKey(StickKey key, bool down) {
    if (down && replaying) return;
    keys[static_cast<std::size_t>(key)] = down;
}

void InputService::SetGamepadStick(const glm::vec2& axes) {
    bool usable = std::isfinite(axes.x) && std::isfinite(axes.y) && !replaying;
    gamepad = usable ? axes : glm::vec2(0.0f);
}

void InputService::SetStick(const glm::vec2& deflection) {
    if (replaying) return;
    scripted = true;
    scriptedDeflection = ClampLength(deflection);
}

void InputService::Release() {
    scripted = false;
    scriptedDeflection = glm::vec2(0.0f);
}

void InputService::QueueClick(const glm::vec2& pixels) {
    if (Replaying()) return;  // the replay brings its own clicks
    if (std::isfinite(pixels.x) && std::isfinite(pixels.y)) queuedClicks.push_back(pixels);
}

StickState InputService::LiveStick() const {
    if (scripted) return {true, scriptedDeflection, StickSource::Script};
    if (pointerHeld) {
        float radius = pointerRadius > 0.0f ? pointerRadius : 1.0f;
        return {true, ClampLength((pointerNow - pointerOrigin) / radius), StickSource::Pointer};
    }
    auto key = [&](StickKey k) { return keys[static_cast<std::size_t>(k)] ? 1.0f : 0.0f; };
    glm::vec2 k{std::max(key(StickKey::D), key(StickKey::Right)) - std::max(key(StickKey::A), key(StickKey::Left)),
                std::max(key(StickKey::W), key(StickKey::Up)) - std::max(key(StickKey::S), key(StickKey::Down))};
    if (k.x != 0.0f || k.y != 0.0f) return {true, k / std::sqrt(k.x * k.x + k.y * k.y), StickSource::Keys};
    float length = std::sqrt(gamepad.x * gamepad.x + gamepad.y * gamepad.y);
    float deadZone = std::clamp(gamepadDeadZone, 0.0f, 0.99f);
    if (length > deadZone) {
        float scaled = std::min(1.0f, (length - deadZone) / (1.0f - deadZone));
        return {true, gamepad / length * scaled, StickSource::Gamepad};
    }
    return {};
}

JoystickView InputService::View() const {
    StickState s = replaying || frameStick.source == StickSource::Replay ? frameStick : LiveStick();
    JoystickView view;
    view.visible = s.held;
    view.radius = pointerRadius;
    view.origin = s.source == StickSource::Pointer ? pointerOrigin : restPosition;
    view.knob = view.origin + s.deflection * pointerRadius;
    return view;
}

void InputService::RecordTo(std::ostream& out) {
    recording = &out;
    recordedStick = StickState{};
    lastWrittenFrame = 0;
    out << kInputRecordingHeader << '\n';
    out.flush();
}

void InputService::RecordToFile(const std::filesystem::path& file) {
    auto stream = std::make_unique<std::ofstream>(file, std::ios::out | std::ios::trunc);
    if (!*stream) throw InputRecordingError(file.string() + ": cannot write the input recording");
    StopRecording();
    recordingFile = std::move(stream);
    RecordTo(*recordingFile);
}

void InputService::StopRecording() {
    // A stick still held at the end is written again on the last frame seen: a replay
    // holds it only up to its last line, and would otherwise let go too early.
    if (recording && recordedStick.held && lastWrittenFrame < lastFrame)
        Write({lastFrame, InputEvent::Kind::Stick, recordedStick.deflection});
    if (recording) recording->flush();
    recording = nullptr;
    recordingFile.reset();
}

void InputService::Replay(std::vector<InputEvent> events) {
    replay = std::move(events);
    replayNext = 0;
    replaying = true;
    replayStick = StickState{};
    queuedClicks.clear();
    // What the devices held before is let go: the replay starts from a released stick.
    pointerHeld = pointerOnUI = false;
    keys.fill(false);
    gamepad = glm::vec2(0.0f);
    Release();
}

void InputService::ReplayFile(const std::filesystem::path& file) { Replay(ReadInputRecordingFile(file)); }

void InputService::Write(const InputEvent& event) {
    WriteInputEvent(*recording, event);
    lastWrittenFrame = event.frame;
    // Every line reaches the file at once: a crash keeps the input that led to it.
    recording->flush();
}

void InputService::BeginFrame(std::uint64_t frame) {
    if (begun && frame == lastFrame) return;
    begun = true;
    lastFrame = frame;
    frameClicks.clear();
    if (replaying) {
        for (; replayNext < replay.size() && replay[replayNext].frame <= frame; ++replayNext) {
            const InputEvent& e = replay[replayNext];
            switch (e.kind) {
                case InputEvent::Kind::Stick: replayStick = {true, e.value, StickSource::Replay}; break;
                case InputEvent::Kind::Release: replayStick = {}; break;
                case InputEvent::Kind::Click: frameClicks.push_back(e.value); break;
            }
        }
        frameStick = replayStick;
        // The frame of the last event still plays it; the devices and scripts take over after it.
        if (replayNext >= replay.size()) replaying = false;
    } else {
        frameStick = LiveStick();
        frameClicks.swap(queuedClicks);
    }
    queuedClicks.clear();

    if (recording) {
        if (!frameStick.SameInput(recordedStick)) {
            InputEvent e{frame, frameStick.held ? InputEvent::Kind::Stick : InputEvent::Kind::Release,
                         frameStick.held ? frameStick.deflection : glm::vec2(0.0f)};
            Write(e);
            recordedStick = frameStick;
        }
        for (const glm::vec2& click : frameClicks) Write({frame, InputEvent::Kind::Click, click});
    }
}

}  // namespace engine
