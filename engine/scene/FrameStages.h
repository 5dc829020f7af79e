#pragma once
// Optional timing of the frame's stages, for benchmarks and profilers. Off
// unless a listener is set: the frame then pays one pointer test per stage.

#include <cstdint>

namespace engine {

/// The stages of a frame, in the order they run (physics steps may run
/// zero or several times a frame).
enum class FrameStage : std::uint8_t {
    Starts,       ///< first-activation hooks of new components
    FixedUpdate,  ///< components' FixedUpdate, once per physics step
    FixedStep,    ///< systems' FixedStep: the physics step and its trigger callbacks
    Input,        ///< input systems
    BeforeUpdate, ///< systems' BeforeUpdate: navigation agents move
    Update,       ///< components' Update
    Scheduled,    ///< due scheduled calls, repeating timers and routine steps
    Animate,      ///< systems' Animate: tweens advance and complete
    LateUpdate,   ///< components' LateUpdate, then systems' AfterLateUpdate
    EndOfFrame,   ///< deferred destroys, systems' EndOfFrame
    StoreCommit,  ///< the preference store's one commit of the frame (runtime scenes)
    Count
};

/// Told when each stage begins and ends; runs on the frame's thread.
class FrameStageListener {
public:
    virtual ~FrameStageListener() = default;
    virtual void StageBegin(FrameStage stage) = 0;
    virtual void StageEnd(FrameStage stage) = 0;
};

/// Brackets one stage for a listener that may be null.
class FrameStageScope {
public:
    FrameStageScope(FrameStageListener* listener, FrameStage stage) : listener(listener), stage(stage) {
        if (listener) listener->StageBegin(stage);
    }
    ~FrameStageScope() {
        if (listener) listener->StageEnd(stage);
    }
    FrameStageScope(const FrameStageScope&) = delete;
    FrameStageScope& operator=(const FrameStageScope&) = delete;

private:
    FrameStageListener* listener;
    FrameStage stage;
};

}  // namespace engine
