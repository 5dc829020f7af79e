#pragma once
// A small kitchen inside a Runtime with an in-memory store: the level root
// (GameManager, SaveManager with chef upgrade lists, the sound cues), a camera,
// the UI root, the worker pool and spawn point, the dish container, a walkable
// floor, the avatar with its carry stack, driven through the joystick, the
// unlock sequence with its hiring system and stairs, and a chef-upgrade panel.
// Stations are built the way their paid pad builds them on every load: created
// from a station template and set up with Init from the store.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/audio/AudioService.h"
#include "engine/camera/CameraComponents.h"
#include "engine/haptics/HapticsService.h"
#include "engine/input/InputComponents.h"
#include "engine/input/InputService.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIComponents.h"
#include "game/GameComponents.h"
#include "game/core/CoreRegistration.h"
#include "game/core/FeedbackRegistration.h"
#include "game/core/GameServices.h"
#include "game/kitchen/CraftAI.h"
#include "game/kitchen/KitchenRegistration.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"
#include "game/player/PickManager.h"
#include "game/player/PlayerRegistration.h"
#include "game/progression/ProgressionRegistration.h"

namespace kitchentest {

inline const std::filesystem::path kContent =
    std::filesystem::path(SUSHIYA_SOURCE_DIR) / "tests/game/kitchen/fixtures/content";

inline void RegisterForTests() {
    game::RegisterGameComponents();
    engine::RegisterCameraComponents();
    engine::RegisterInputComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterUIComponents();
    game::RegisterCoreComponents();
    game::RegisterFeedbackComponents();
    game::RegisterPlayerComponents();
    game::RegisterKitchenComponents();
    game::RegisterProgressionComponents();
}

/// What a station pad hands its station (level data).
struct StationData {
    std::string kind = "cut";  ///< template "Kitchen/" + kind: "cut" or "make"
    std::string savestr = "cut1";
    std::vector<std::string> needs{"三文鱼"};
    std::vector<std::string> outs{"鱼片"};
    int defaultCount = 5;
    int chefIndex = 0;
    std::vector<std::int32_t> prices{0, 150, 300};
    glm::vec3 position{0.0f};
};

inline StationData Cutting() { return {}; }
inline StationData Assembling() {
    StationData d;
    d.kind = "make";
    d.savestr = "make1";
    d.needs = {"米饭", "三文鱼", "紫菜"};
    d.outs = {"寿司_0", "寿司_A", "寿司_A"};
    d.defaultCount = 4;
    return d;
}

class KitchenScene : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 120.0;

    KitchenScene() { RegisterForTests(); }

    /// Loads (or reloads) the level and runs its first frame.
    engine::Scene& StartLevel(int level = 1) {
        if (!prefs->HasKey("Level")) prefs->SetInt("Level", level);
        runtime.LoadSceneNow(0);
        runtime.Frame(kFrame);
        return Scene();
    }
    engine::Scene& Scene() { return *runtime.CurrentScene(); }

    /// Builds a station as its paid pad does: the unlock index comes from the store
    /// (0 when missing, as the pad writes it on creation). `tune` may change template
    /// values before Init, as a station template would.
    game::Station& Build(const StationData& d, const std::function<void(game::Station&)>& tune = {}) {
        const std::string unlockKey = "currUnlockIdx_" + d.savestr;
        if (!prefs->HasKey(unlockKey)) prefs->SetInt(unlockKey, 0);
        engine::GameObject& made =
            Scene().Instantiate(Template("Kitchen/" + d.kind), d.position, glm::quat(1, 0, 0, 0));
        game::Station& station = *made.GetComponent<game::Station>();
        if (tune) tune(station);
        station.Init(d.chefIndex, d.savestr, Kinds(d.needs), Kinds(d.outs), "切", d.defaultCount,
                     prefs->GetInt(unlockKey), d.prices);
        return station;
    }

    /// The kinds of item names, as a pad hands them to its station (a name that is no kind fails).
    static std::vector<game::ItemKind> Kinds(const std::vector<std::string>& names) {
        std::vector<game::ItemKind> kinds;
        for (const std::string& name : names) {
            const std::optional<game::ItemKind> kind = game::ItemFromName(name);
            EXPECT_TRUE(kind.has_value()) << "'" << name << "' is no item";
            if (kind) kinds.push_back(*kind);
        }
        return kinds;
    }

    void Run(double seconds) {
        const auto frames = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < frames; ++i) runtime.Frame(kFrame);
    }
    /// Runs frames until `done` holds; the seconds it took, or -1 after `limit` seconds.
    double RunUntil(const std::function<bool()>& done, double limit = 30.0) {
        for (int frame = 0; frame * kFrame <= limit; ++frame) {
            if (done()) return frame * kFrame;
            runtime.Frame(kFrame);
        }
        return -1.0;
    }

    /// Objects of the scene with this name (items and products are named by item name).
    std::vector<engine::GameObject*> Named(std::string_view name) {
        std::vector<engine::GameObject*> out;
        for (const auto& o : Scene().Objects())
            if (o->Name() == name && !o->IsDestroying()) out.push_back(o.get());
        return out;
    }
    engine::GameObject& Tagged(std::string_view tag) { return *Scene().FindWithTag(tag); }

    static game::StationLink& Shelf(game::Station& s, std::size_t i) { return *s.needStations.at(i).Get(); }
    static game::StationLink& Out(game::Station& s) { return *s.outStationLink.Get(); }

    // --- the avatar ----------------------------------------------------------------------
    engine::GameObject& Avatar() { return Tagged("Player"); }
    game::PickManager& Pick() { return *Avatar().GetComponent<game::PickManager>(); }
    /// Holds the stick towards `to` (camera looking along +Z) until the avatar stands
    /// there, then lets go and waits for a physics step to report what it stands in.
    void WalkTo(float x, float z) {
        for (int i = 0; i < 3000; ++i) {
            const glm::vec3 at = Avatar().GetTransform().Position();
            const glm::vec2 left(x - at.x, z - at.z);
            if (glm::length(left) < 0.12f) break;  // one physics step walks 0.1 at speed 5
            Input().SetStick(glm::normalize(left));
            runtime.Frame(kFrame);
        }
        Input().Release();
        Run(0.05);
    }
    engine::InputService& Input() { return runtime.Service<engine::InputService>(); }
    engine::AudioRecorder& Sounds() { return *runtime.Service<engine::AudioService>().Recorder(); }
    engine::VibrationRecorder& Pulses() { return *runtime.Service<engine::HapticsService>().Recorder(); }

    const engine::Template& Template(const std::string& path) { return runtime.GetResources().RequireTemplate(path); }
    engine::GameObject& Spawn(const std::string& path) { return Scene().Instantiate(Template(path)); }

    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{kContent, *prefs};
};

}  // namespace kitchentest
