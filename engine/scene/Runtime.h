#pragma once
// One run of the game: the content folder, the preference store, the random
// source, per-run services (audio, vibration, input devices) and the scene now
// playing. Scene loads asked for during a frame happen at its end, after the
// store's commit, as an engine's scene manager does.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/random/Random.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"

namespace engine {

class PreferenceStore;

/// Base of per-run services, created on first use by Runtime::Service<T>().
class RuntimeService {
public:
    virtual ~RuntimeService() = default;
};

class Runtime {
public:
    /// `prefs` must outlive the runtime.
    Runtime(std::filesystem::path contentDir, PreferenceStore& prefs, std::uint64_t seed = 1);
    ~Runtime();

    Resources& GetResources() { return resources; }
    PreferenceStore& Prefs() { return *prefs; }
    Random& GetRandom() { return random; }
    /// The seed the run's random source started from.
    std::uint64_t Seed() const { return seed; }

    /// The scene now playing, or null before the first load.
    Scene* CurrentScene() { return scene.get(); }
    int CurrentBuildIndex() const { return buildIndex; }
    /// Number of scene loads so far (a level start counts one).
    int SceneLoadCount() const { return loadCount; }

    /// Asks for a scene change at the end of this frame.
    void LoadScene(int index) { pendingScene = index; }
    /// Replaces the scene at once (throws ContentError when it does not load).
    void LoadSceneNow(int index);
    /// Called after every scene load with the new scene (front-end, autoplay, tests).
    std::vector<std::function<void(Scene&)>> onSceneLoaded;

    void Simulate(double deltaSeconds);
    /// Deferred destroys, the store's one commit of the frame, then a pending scene change.
    void EndFrame();
    void Frame(double deltaSeconds) {
        Simulate(deltaSeconds);
        EndFrame();
    }

    /// Times the stages of every frame, this scene's and the next ones'; null turns it off.
    /// Not owned: must outlive its use.
    void SetStageListener(FrameStageListener* listener);

    /// Frame rate asked for by the game (the window front-end paces to it).
    int targetFrameRate = 120;
    std::uint64_t FrameCount() const { return frames; }

    template <class T>
    T& Service() {
        for (auto& s : services)
            if (s.type == typeid(T)) return static_cast<T&>(*s.service);
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        services.push_back({typeid(T), std::move(owned)});
        return ref;
    }
    template <class T>
    T* FindService() const {
        for (auto& s : services)
            if (s.type == typeid(T)) return static_cast<T*>(s.service.get());
        return nullptr;
    }
    /// Installs a service made by the caller (a test recorder, a device backend).
    template <class T>
    T& InstallService(std::unique_ptr<T> service) {
        T& ref = *service;
        for (auto& s : services)
            if (s.type == typeid(T)) {
                s.service = std::move(service);
                return ref;
            }
        services.push_back({typeid(T), std::move(service)});
        return ref;
    }

private:
    struct ServiceEntry {
        std::type_index type;
        std::unique_ptr<RuntimeService> service;
    };
    Resources resources;
    PreferenceStore* prefs;
    Random random;
    std::uint64_t seed;
    std::vector<ServiceEntry> services;
    std::unique_ptr<Scene> scene;
    int buildIndex = -1;
    int pendingScene = -1;
    int loadCount = 0;
    std::uint64_t frames = 0;
    FrameStageListener* stageListener = nullptr;
};

}  // namespace engine
