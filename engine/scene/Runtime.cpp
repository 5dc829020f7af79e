#include "engine/scene/Runtime.h"

#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/SceneFile.h"

namespace engine {

Runtime::Runtime(std::filesystem::path contentDir, PreferenceStore& prefs, std::uint64_t seed)
    : resources(std::move(contentDir)), prefs(&prefs), random(seed), seed(seed) {}

Runtime::~Runtime() {
    scene.reset();
    services.clear();
}

void Runtime::LoadSceneNow(int index) {
    pendingScene = -1;
    const Json& json = resources.SceneJson(index);
    std::string file = resources.SceneFilePath(index);
    // The old scene goes first: its components must not see the new one's objects.
    scene.reset();
    scene = std::make_unique<Scene>(this, file);
    scene->SetStageListener(stageListener);
    buildIndex = index;
    ++loadCount;
    SceneFile::LoadScene(*scene, json, file, resources);
    for (auto& hook : onSceneLoaded) hook(*scene);
}

void Runtime::Simulate(double deltaSeconds) {
    ++frames;
    if (scene) scene->Simulate(deltaSeconds);
}

void Runtime::SetStageListener(FrameStageListener* listener) {
    stageListener = listener;
    if (scene) scene->SetStageListener(listener);
}

void Runtime::EndFrame() {
    if (scene) scene->EndFrame();
    {
        FrameStageScope stage(stageListener, FrameStage::StoreCommit);
        prefs->Commit();
    }
    if (pendingScene >= 0) {
        // A level change is a quiet moment: fold the journal back into the file.
        prefs->Checkpoint();
        // Whatever sealed the store did so for the scene that is ending.
        prefs->SetSealed(false);
        LoadSceneNow(pendingScene);
    }
}

}  // namespace engine
