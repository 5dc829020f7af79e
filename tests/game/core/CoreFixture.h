#pragma once
// A level scene with the core components, run inside a Runtime with an
// in-memory store: load it, step frames, read the store and the scene.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioService.h"
#include "engine/haptics/HapticsService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/UIText.h"
#include "game/GameComponents.h"
#include "game/core/SaveManager.h"
#include "tests/game/LevelOf.h"

namespace coretest {

inline const std::filesystem::path kContent =
    std::filesystem::path(SUSHIYA_SOURCE_DIR) / "tests/game/core/fixtures/content";

/// Counts how often its object was switched on: the money effect replays that way.
struct CoreEffectProbe : engine::Component {
    int enables = 0;
    void OnEnable() override { ++enables; }
};

inline void RegisterForTests() {
    static bool done = false;
    if (done) return;
    done = true;
    game::RegisterGameComponents();
    engine::ComponentRegistry::Global().Add<CoreEffectProbe>("CoreEffectProbe");
}

class CoreScene : public ::testing::Test {
protected:
    static constexpr int kLevelScene = 0;
    static constexpr int kItemScene = 1;
    static constexpr int kMoneyOnBackScene = 2;
    static constexpr double kFrame = 1.0 / 120.0;

    CoreScene() { RegisterForTests(); }

    /// Loads the level scene as the loading scene would leave the store: "Level" set.
    engine::Scene& LoadLevel(int level = 1, int sceneIndex = kLevelScene) {
        if (!prefs->HasKey("Level")) prefs->SetInt("Level", level);
        runtime.LoadSceneNow(sceneIndex);
        return *runtime.CurrentScene();
    }
    /// Loads the level and runs its first frame (first-activation hooks).
    engine::Scene& StartLevel(int level = 1, int sceneIndex = kLevelScene) {
        engine::Scene& scene = LoadLevel(level, sceneIndex);
        runtime.Frame(kFrame);
        return scene;
    }
    void RunSeconds(double seconds) {
        const auto frames = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < frames; ++i) runtime.Frame(kFrame);
    }
    game::SaveManager& Save() {
        game::SaveManager* save = gametest::LevelOf(*runtime.CurrentScene()).Save();
        EXPECT_NE(save, nullptr) << "the level scene has no SaveManager";
        return *save;
    }
    /// What the wallet display shows.
    std::string MoneyText() {
        return runtime.CurrentScene()->FindWithTag("MoneyText")->GetComponent<engine::UIText>()->text;
    }
    /// Times the money sound played so far.
    std::size_t MoneySounds() { return runtime.Service<engine::AudioService>().Recorder()->CountOf("success"); }
    /// Vibrations so far, in milliseconds.
    std::vector<std::int64_t> Pulses() { return runtime.Service<engine::HapticsService>().Recorder()->Durations(); }
    /// How often an effect object was replayed (switched off and on) since the scene started.
    int Replays(const char* effect = "MoneyEffect") {
        auto* probe = runtime.CurrentScene()->FindByName(effect)->GetComponent<CoreEffectProbe>();
        return probe->enables - 1;  // the first enable is the scene start
    }

    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{kContent, *prefs};
};

}  // namespace coretest
