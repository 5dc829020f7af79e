#pragma once
// A small level for the progression rules: three cutting pads (x = 4, 8, 12)
// and three chef pads (x = -4, -10, -16) on the line z = 0, the lift pad, three
// tables along x = 1 (z = 14, 20, 26) with their pads 3 in front, the hire zone (0, -8) and the
// player-upgrade zone (6, -8) in their systems, the three panels and the toast
// on the UI root, and the avatar at the origin driven through the joystick.
// Build index 1 is the same level without cutting pads.
//
// Stations come from the fixture's station templates: input shelves 4 in front
// of the station, the shelf pad beside the last shelf, the chef-upgrade zone 3
// behind. The store is in memory and survives Restart(), as a phone's does.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimComponents.h"
#include "engine/camera/CameraComponents.h"
#include "engine/haptics/HapticsService.h"
#include "engine/input/InputComponents.h"
#include "engine/input/InputService.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/GameComponents.h"
#include "game/core/CoreRegistration.h"
#include "game/core/FeedbackRegistration.h"
#include "game/core/GameManager.h"
#include "game/core/LevelFlowRegistration.h"
#include "game/core/SaveManager.h"
#include "game/dining/DiningRegistration.h"
#include "game/dining/LinkDesk.h"
#include "game/kitchen/CraftAI.h"
#include "game/kitchen/KitchenRegistration.h"
#include "game/kitchen/Station.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerRegistration.h"
#include "game/progression/ProgressionRegistration.h"
#include "game/progression/Tip.h"
#include "game/progression/UnlockManager.h"
#include "game/progression/UnlockSort.h"
#include "game/progression/UnlockUI.h"
#include "game/progression/Upgrade.h"
#include "game/progression/UpgradeUI.h"
#include "tests/game/LevelOf.h"

namespace progressiontest {

inline const std::filesystem::path kContent =
    std::filesystem::path(SUSHIYA_SOURCE_DIR) / "tests/game/progression/fixtures/content";

inline void RegisterForTests() {
    game::RegisterGameComponents();
    engine::RegisterAnimComponents();
    engine::RegisterCameraComponents();
    engine::RegisterInputComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterUIComponents();
    game::RegisterLevelFlowComponents();
    game::RegisterCoreComponents();
    game::RegisterFeedbackComponents();
    game::RegisterPlayerComponents();
    game::RegisterKitchenComponents();
    game::RegisterDiningComponents();
    game::RegisterProgressionComponents();
}

/// Build indices of the fixture content.
constexpr int kLevelScene = 0;
constexpr int kNoCuttingScene = 1;

class ProgressionScene : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 120.0;

    ProgressionScene() { RegisterForTests(); }

    /// Loads a level scene (creation hooks run) without running its first frame.
    void Load(int level = 1, int sceneIndex = kLevelScene) {
        prefs->SetInt("Level", level);
        // Skip the arrival lift of levels above 1: it is the level flow's business.
        prefs->SetInt("Level_dt" + std::to_string(level), 1);
        // Vibration on, as the options keep it for a new player (the level has no options panel).
        if (!prefs->HasKey("Haptic")) prefs->SetInt("Haptic", 1);
        runtime.LoadSceneNow(sceneIndex);
    }
    /// Loads and runs the first frame (first-activation hooks).
    void StartLevel(int level = 1, int sceneIndex = kLevelScene) {
        Load(level, sceneIndex);
        runtime.Frame(kFrame);
    }
    /// The game is closed and opened again: the same store, a fresh scene.
    void Restart() {
        runtime.Service<engine::InputService>().Release();
        runtime.LoadSceneNow(runtime.CurrentBuildIndex());
        runtime.Frame(kFrame);
    }

    engine::Scene& Scene() { return *runtime.CurrentScene(); }
    engine::GameObject* Find(std::string_view name) { return Scene().FindByName(name); }
    game::UnlockManager* Pad(std::string_view name) {
        engine::GameObject* o = Find(name);
        return o ? o->GetComponent<game::UnlockManager>() : nullptr;
    }
    /// The pad of table i (it keeps its name once armed).
    game::UnlockManager* TablePad(int i) {
        engine::GameObject* table = Find("Table" + std::to_string(i));
        return table ? table->GetComponentInChildren<game::UnlockManager>(true) : nullptr;
    }
    bool Visible(std::string_view name) {
        engine::GameObject* o = Find(name);
        return o && o->ActiveInHierarchy();
    }
    game::UnlockSort& Sequence() { return *gametest::LevelOf(Scene()).Sequence(); }
    engine::GameObject& Avatar() { return *Find("Player"); }
    glm::vec3 AvatarAt() { return Avatar().GetTransform().Position(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime.Frame(kFrame);
    }
    void Run(double seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }
    /// Frames until `done` holds; the seconds it took, or -1 after `limit` seconds.
    double RunUntil(const std::function<bool()>& done, double limit = 10.0) {
        for (int frame = 0; frame * kFrame <= limit; ++frame) {
            if (done()) return frame * kFrame;
            runtime.Frame(kFrame);
        }
        return -1.0;
    }

    // --- the avatar, through the joystick -------------------------------------------------
    /// Holds the stick towards (x, z) (the camera looks along +Z) until the avatar is
    /// there, then lets go; the frame of the release has run when this returns.
    void WalkTo(float x, float z) {
        auto& input = runtime.Service<engine::InputService>();
        for (int i = 0; i < 4000; ++i) {
            glm::vec3 at = AvatarAt();
            glm::vec2 d{x - at.x, z - at.z};
            if (glm::length(d) <= 0.05f) break;
            input.SetStick(glm::normalize(d));
            runtime.Frame(kFrame);
        }
        input.Release();
        runtime.Frame(kFrame);
    }
    /// Walks to a point by way of the line z = 0, where the pads lie: back to it, along it,
    /// then straight out (tables lie along x = 1, zones and shelves straight off a pad).
    void GoTo(const glm::vec3& at) {
        WalkTo(AvatarAt().x, 0.0f);
        WalkTo(at.x, 0.0f);
        WalkTo(at.x, at.z);
    }
    void WalkOnto(std::string_view name) { GoTo(Find(name)->GetTransform().Position()); }
    void WalkOnto(const engine::Component& c) { GoTo(c.GetTransform().Position()); }
    /// Steps off whatever the avatar stands on, to the free floor at (1, 0).
    void StepAway() { GoTo({1.0f, 0.0f, 0.0f}); }
    /// Holds the stick, turning it round every frame, so the avatar moves without leaving its spot.
    void Fidget(double seconds) {
        auto& input = runtime.Service<engine::InputService>();
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) {
            input.SetStick({(i / 3) % 2 ? 1.0f : -1.0f, 0.0f});
            runtime.Frame(kFrame);
        }
        input.Release();
        runtime.Frame(kFrame);
    }

    /// Pays a pad (or the pad of a component) in full from a wallet that covers it, then steps off.
    void Buy(const game::UnlockManager& pad) {
        engine::Ref<game::UnlockManager> ref(const_cast<game::UnlockManager&>(pad));
        const std::string name = pad.GetObject().Name();
        WalkOnto(pad);
        ASSERT_GE(RunUntil([&] { return !ref; }, 5.0), 0.0) << name << " was not paid";
        StepAway();
    }
    void Buy(std::string_view padName) {
        ASSERT_NE(Pad(padName), nullptr) << padName;
        Buy(*Pad(padName));
    }

    // --- what the pads built ----------------------------------------------------------------------
    std::vector<game::Station*> Stations() {
        std::vector<game::Station*> out;
        Scene().FindObjectsOfType(out);
        return out;
    }
    game::Station* StationSaved(std::string_view savestr) {
        for (game::Station* s : Stations())
            if (s->savestr == savestr) return s;
        return nullptr;
    }
    /// Live objects of this name.
    int Named(std::string_view name) {
        int n = 0;
        for (const auto& o : Scene().Objects())
            if (o->Name() == name && !o->IsDestroying()) ++n;
        return n;
    }
    bool TableOpen(int i) {
        return Find("Table" + std::to_string(i))->GetTransform().Find("Board")->GetObject().ActiveSelf();
    }
    bool TableOffered(int i) {
        game::UnlockManager* pad = TablePad(i);
        return pad && pad->GetObject().ActiveSelf();
    }

    // --- wallet and store -----------------------------------------------------------------------
    void SetWallet(std::int64_t money) { prefs->SetString("Money", std::to_string(money)); }
    std::int64_t Wallet() { return gametest::LevelOf(Scene()).Save()->MyMoney(); }

    /// Runs `seconds` and returns every decrease of the wallet, in order.
    std::vector<std::int64_t> Payments(double seconds) {
        std::vector<std::int64_t> out;
        std::int64_t last = Wallet();
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) {
            runtime.Frame(kFrame);
            std::int64_t now = Wallet();
            if (now < last) out.push_back(last - now);
            last = now;
        }
        return out;
    }

    /// Durations of the vibrations so far, milliseconds.
    std::vector<std::int64_t> Vibrations() {
        engine::VibrationRecorder* recorder = runtime.Service<engine::HapticsService>().Recorder();
        return recorder ? recorder->Durations() : std::vector<std::int64_t>{};
    }

    // --- panels and the toast --------------------------------------------------------------------
    engine::GameObject& Panel(std::string_view name) { return *Find(name); }
    game::UpgradeUI& PanelUI(std::string_view name) { return *Panel(name).GetComponent<game::UpgradeUI>(); }
    engine::GameObject& Row(std::string_view panel, int row) {
        return Panel(panel).GetTransform().Find("Row" + std::to_string(row))->GetObject();
    }
    /// Clicks a row's buy button, as the player's finger does; false when it did not run.
    bool Click(std::string_view panel, int row) {
        return Row(panel, row).GetComponent<engine::UIButton>()->Click();
    }
    std::string StepText(std::string_view panel, int row) {
        return Row(panel, row).GetTransform().Find("Step")->GetObject().GetComponent<engine::UIText>()->text;
    }
    engine::GameObject& Badge(std::string_view panel, int row) {
        return Row(panel, row).GetTransform().Find("Badge")->GetObject();
    }
    std::string PriceText(std::string_view panel, int row) {
        return Badge(panel, row).GetTransform().Find("Price")->GetObject().GetComponent<engine::UIText>()->text;
    }
    /// Clicks and returns the toast the click showed ("" for none).
    std::string ClickForToast(std::string_view panel, int row) {
        engine::GameObject& toast = *Find("Toast");
        toast.SetActive(false);
        engine::UIText& text = *Find("TipText")->GetComponent<engine::UIText>();
        text.text.clear();
        Click(panel, row);
        return toast.ActiveSelf() ? text.text : std::string();
    }

    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{kContent, *prefs};
};

}  // namespace progressiontest
