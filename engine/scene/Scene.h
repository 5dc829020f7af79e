#pragma once
// The scene: owns its objects, runs the frame in the fixed order below, and
// keeps the clock that components, timers and routines read.
//
//   1. first-activation hooks (Start) of new components, by execution order
//   2. fixed physics steps of 0.02 s while the accumulator allows:
//      FixedUpdate, then systems' FixedStep (physics step, trigger callbacks)
//   3. input systems
//   4. systems' BeforeUpdate, then Update
//   5. due scheduled calls and repeating timers, then due routine steps
//   6. tweens (systems' Animate)
//   7. LateUpdate, then systems' AfterLateUpdate
//   (8. drawing, by the front-end)
//   9. EndFrame: deferred destroys, systems' EndOfFrame
//
// Destroy is deferred to EndFrame: a destroyed object still answers until
// then, so code later in the same frame works on it without crashing.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/scene/FrameStages.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneSystem.h"
#include "engine/time/Scheduler.h"

namespace engine {

class Runtime;
class Template;

class Scene {
public:
    /// `runtime` may be null for bare test scenes.
    explicit Scene(Runtime* runtime = nullptr, std::string name = "scene");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name; }
    /// The runtime this scene runs in; null for bare test scenes.
    Runtime* GetRuntime() const { return runtime; }

    // --- objects -----------------------------------------------------------
    GameObject& CreateObject(std::string objectName, Transform* parent = nullptr);
    /// Instantiates a template; null parent = scene root. Placement is the template's.
    GameObject& Instantiate(const Template& tmpl, Transform* parent = nullptr);
    GameObject& Instantiate(const Template& tmpl, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent = nullptr);
    /// Destroys at the end of the frame (or after `delaySeconds`); twice is harmless.
    void Destroy(GameObject& object, double delaySeconds = 0.0);
    void Destroy(Component& component);

    GameObject* FindWithTag(std::string_view tag) const;
    void FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    GameObject* FindByName(std::string_view objectName) const;
    template <class T>
    T* FindObjectOfType() const {
        for (const auto& o : objects)
            if (o->ActiveInHierarchy() && !o->IsDestroying())
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out) const {
        for (const auto& o : objects)
            if (o->ActiveInHierarchy() && !o->IsDestroying()) o->GetComponents(out);
    }
    /// Every object, in creation order (also inactive ones).
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects; }
    std::size_t ObjectCount() const { return objects.size(); }

    // --- systems -----------------------------------------------------------
    template <class T>
    T& System() {
        for (auto& s : systems)
            if (s.type == typeid(T)) return static_cast<T&>(*s.system);
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        AddSystem(std::move(owned), typeid(T));
        return ref;
    }
    template <class T>
    T* FindSystem() const {
        for (auto& s : systems)
            if (s.type == typeid(T)) return static_cast<T*>(s.system.get());
        return nullptr;
    }

    // --- clock ---------------------------------------------------------------
    static constexpr double kFixedDeltaTime = 0.02;
    /// Game time of this frame, seconds: the sum of the frame times up to and
    /// including this one (frame 1 at 120 frames a second reads 1/120).
    double Time() const { return time; }
    /// Frame time; inside a physics step, the step time.
    double DeltaTime() const { return inFixedStep ? kFixedDeltaTime : deltaTime; }
    double FixedDeltaTime() const { return kFixedDeltaTime; }
    std::uint64_t FrameCount() const { return frameCount; }
    std::uint64_t FixedStepCount() const { return fixedStepCount; }
    bool InFixedStep() const { return inFixedStep; }
    /// Most physics steps one frame may take; the rest of a long frame is dropped.
    int maxFixedStepsPerFrame = 8;

    Scheduler& GetScheduler() { return scheduler; }

    // --- frame -------------------------------------------------------------
    /// Stages 1 to 7 of one frame of `deltaSeconds`.
    void Simulate(double deltaSeconds);
    /// Stage 9: deferred destroys and systems' end of frame.
    void EndFrame();
    /// Both, for headless runs and tests.
    void Frame(double deltaSeconds) {
        Simulate(deltaSeconds);
        EndFrame();
    }
    /// Runs frames until `seconds` of game time have passed.
    void RunFor(double seconds, double deltaSeconds = 1.0 / 120.0);
    /// Times the stages of every frame from now on; null turns it off. Not owned.
    void SetStageListener(FrameStageListener* listener) { stageListener = listener; }

    // --- used by the loader and GameObject ------------------------------------
    /// While > 0, new components wait for AwakeBatch instead of waking at once.
    int loadingDepth = 0;
    void AwakeBatch(const std::vector<GameObject*>& created);
    void OnComponentAdded(Component& c);
    /// Queues Start for a component enabled before it ever started.
    void OnComponentEnabled(Component& c) { QueueStart(c); }
    void OnActivationChanged(GameObject& root);

private:
    struct SystemEntry {
        std::type_index type;
        std::unique_ptr<SceneSystem> system;
    };
    struct DelayedDestroy {
        ObjectId object;
        double due;
    };
    void AddSystem(std::unique_ptr<SceneSystem> s, std::type_index type);
    template <class Fn>
    void ForEachSystem(Fn&& fn);
    bool systemsUnsorted = false;
    void Wake(Component& c);
    void QueueStart(Component& c);
    void RunStarts();
    void RunFixedSteps();
    void DestroyNow(GameObject& object);
    void CollectSubtree(GameObject& root, std::vector<GameObject*>& out);
    void UpdateActivation(GameObject& object, bool parentActive, std::vector<Component*>& enabled,
                          std::vector<Component*>& disabled, std::vector<GameObject*>& firstActive);
    void DestroyAll();

    Runtime* runtime;
    FrameStageListener* stageListener = nullptr;
    std::string name;
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<Component*> components;  ///< creation order; null once destroyed
    // Started components per hook, in creation order; ids so destroyed ones just drop out.
    std::vector<ObjectId> updaters, lateUpdaters, fixedUpdaters;
    void RunHook(std::vector<ObjectId>& list, std::uint8_t hook);
    std::vector<ObjectId> startQueue;
    std::vector<ObjectId> startScratch;
    // Start order: execution order, then queue position (as a stable sort gives),
    // sorted in a kept buffer so a frame that starts components need not allocate.
    struct StartKey {
        int order;
        std::uint32_t position;
        ObjectId id;
    };
    std::vector<StartKey> startKeys;
    // Lists of an activation change, one set per nesting level (an OnEnable may
    // activate other objects), kept for the next change.
    struct ActivationScratch {
        std::vector<Component*> enabled, disabled;
        std::vector<GameObject*> firstActive;
        std::vector<ObjectId> ids;
    };
    std::vector<std::unique_ptr<ActivationScratch>> activationScratch;
    std::size_t activationDepth = 0;
    std::vector<ObjectId> pendingDestroy;
    std::vector<ObjectId> pendingComponentDestroy;
    std::vector<DelayedDestroy> delayedDestroy;
    std::vector<SystemEntry> systems;
    Scheduler scheduler;

    double time = 0.0;
    double deltaTime = 0.0;
    double timeBase = 0.0;
    double lastDelta = -1.0;
    std::uint64_t framesSinceBase = 0;
    double fixedAccumulator = 0.0;
    std::uint64_t frameCount = 0;
    std::uint64_t fixedStepCount = 0;
    bool inFixedStep = false;
    bool componentsRemoved = false;
    bool tearingDown = false;
};

}  // namespace engine
