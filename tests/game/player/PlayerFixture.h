#pragma once
// A small kitchen floor for the avatar: a camera, the UI root, the avatar with
// its carry stack and trigger, a joystick wired to it, two ingredient boxes
// side by side, and the game root with the store keeper and the game manager.
// Tests drive the avatar through the joystick, as a player does, and read the
// scene and the store.

#include <gtest/gtest.h>

#include <filesystem>
#include <glm/geometric.hpp>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/haptics/HapticsService.h"
#include "engine/input/InputService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Transform.h"
#include "game/GameComponents.h"
#include "game/core/GameManager.h"
#include "game/core/SaveManager.h"
#include "game/player/PickManager.h"
#include "game/player/PlayerController.h"
#include "tests/game/LevelOf.h"

namespace playertest {

inline const std::filesystem::path kContent =
    std::filesystem::path(SUSHIYA_SOURCE_DIR) / "tests/game/player/fixtures/content";


class PlayerScene : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 120.0;

    PlayerScene() {
        game::RegisterGameComponents();
        prefs->SetInt("Level", 1);
        prefs->SetInt("Sound", 1);  // a fresh install, as the options write it
        prefs->SetInt("Haptic", 1);
        runtime.LoadSceneNow(0);
        runtime.Frame(kFrame);  // first-activation hooks
    }

    engine::Scene& Scene() { return *runtime.CurrentScene(); }
    engine::GameObject& Find(std::string_view name) {
        engine::GameObject* o = Scene().FindByName(name);
        if (!o) ADD_FAILURE() << "no object named " << name;
        return *o;
    }
    engine::GameObject& Avatar() { return Find("Player"); }
    game::PlayerController& Player() { return *Avatar().GetComponent<game::PlayerController>(); }
    game::PickManager& Pick() { return *Avatar().GetComponent<game::PickManager>(); }
    game::GameManager& Game() { return *gametest::LevelOf(Scene()).Game(); }
    engine::Animator& Anim() { return *Avatar().GetComponent<engine::Animator>(); }
    glm::vec3 AvatarAt() { return Avatar().GetTransform().Position(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime.Frame(kFrame);
    }
    void RunSeconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }

    /// The joystick as the player holds it: deflection x right, y forward.
    void Stick(glm::vec2 deflection) { runtime.Service<engine::InputService>().SetStick(deflection); }
    void Release() { runtime.Service<engine::InputService>().Release(); }

    /// Walks (camera looking along +Z) until the avatar stands at `x` on the x axis, then lets go.
    void WalkToX(float x) {
        for (int i = 0; i < 2000 && std::abs(AvatarAt().x - x) > 0.05f; ++i) {
            Stick({AvatarAt().x < x ? 1.0f : -1.0f, 0.0f});
            runtime.Frame(kFrame);
        }
        Release();
        runtime.Frame(kFrame);
    }

    /// A new object from a template of the fixture content.
    engine::GameObject& Spawn(std::string_view path, const glm::vec3& at) {
        engine::GameObject& o = Scene().Instantiate(runtime.GetResources().RequireTemplate(path));
        o.GetTransform().SetPosition(at);
        return o;
    }

    int VibrationCount() {
        engine::VibrationRecorder* recorder = runtime.Service<engine::HapticsService>().Recorder();
        return recorder ? static_cast<int>(recorder->Pulses().size()) : -1;
    }

    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{kContent, *prefs};
};

}  // namespace playertest
