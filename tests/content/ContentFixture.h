#pragma once
// The shipped content folder run inside a Runtime with an in-memory store.
//
// The chef is moved by placing him where a person would stop (on a pad, in
// front of a shelf, at a station's work place, at a table's counter) with the
// stick released, so every rule the content must satisfy (trigger sizes,
// heights, reach) is exercised the way standing still exercises it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/InputService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/GameComponents.h"
#include "game/core/GameManager.h"
#include "game/core/Level.h"
#include "game/core/SaveManager.h"
#include "game/dining/LinkDesk.h"
#include "game/dining/TableManager.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"
#include "game/player/FoodBox.h"
#include "game/player/PickManager.h"
#include "game/progression/UnlockManager.h"

namespace contenttest {

inline const std::filesystem::path kContent = SUSHIYA_CONTENT_DIR;
constexpr int kLevels = 5;

class ContentRun : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 120.0;

    ContentRun() { game::RegisterGameComponents(); }

    /// Loads level n as the loading scene would, without the arrival lift unless asked for.
    void StartLevel(int n, bool arrival = false) {
        prefs->SetInt("Level", n);
        prefs->SetInt("Level_dt" + std::to_string(n), arrival ? 0 : 1);
        runtime.LoadSceneNow(n);
        runtime.Frame(kFrame);
    }

    engine::Scene& Scene() { return *runtime.CurrentScene(); }
    engine::GameObject& Player() { return *Scene().FindWithTag("Player"); }
    game::PickManager& Hands() { return *Player().GetComponent<game::PickManager>(); }
    /// The current scene's level, as its components reach it.
    game::Level& TheLevel() { return Scene().System<game::Level>(); }
    /// The store keeper the level registered (the level must have one).
    game::SaveManager& Keeper() { return *TheLevel().Save(); }
    std::int64_t Money() { return Keeper().MyMoney(); }

    void RunSeconds(double s) {
        for (int i = 0, n = static_cast<int>(std::lround(s / kFrame)); i < n; ++i) runtime.Frame(kFrame);
    }
    bool RunUntil(const std::function<bool()>& done, double limit) {
        for (int i = 0, n = static_cast<int>(std::lround(limit / kFrame)); i < n; ++i) {
            if (done()) return true;
            runtime.Frame(kFrame);
        }
        return done();
    }

    /// The chef stops at a point on the floor (stick released).
    void StandAt(glm::vec3 p) {
        runtime.Service<engine::InputService>().Release();
        p.y = 0.0f;
        Player().GetTransform().SetPosition(p);
    }

    template <class T>
    std::vector<T*> All() {
        std::vector<T*> out;
        Scene().FindObjectsOfType(out);
        return out;
    }
    game::Station* StationNamed(const std::string& savestr) {
        for (game::Station* s : All<game::Station>())
            if (s->savestr == savestr) return s;
        return nullptr;
    }
    game::UnlockManager* Pad(const std::string& savestr) {
        for (game::UnlockManager* p : All<game::UnlockManager>())
            if (p->savestr == savestr && !p->Unlocked()) return p;
        return nullptr;
    }
    game::FoodBox* BoxOf(const std::string& item) {
        for (game::FoodBox* b : All<game::FoodBox>())
            if (game::NameOf(b->type) == item) return b;
        return nullptr;
    }

    // --- where a person stands --------------------------------------------------------
    /// In front of a shelf, in its trigger.
    static glm::vec3 FrontOf(const game::StationLink& shelf) {
        return shelf.GetTransform().TransformPoint(glm::vec3(0, 0, -0.8f));
    }
    /// At the station's work place.
    static glm::vec3 WorkPlace(const game::Station& s) {
        return s.workpos ? s.workpos->GetTransform().Position() : s.GetTransform().Position();
    }
    /// In front of a box (the crate itself is solid; boxes face the lane they serve).
    static glm::vec3 BesideBox(const game::FoodBox& box) { return box.GetTransform().TransformPoint(glm::vec3(0, 0, 1.1f)); }
    /// At the island edge of a table's counter, facing its table-top point.
    static glm::vec3 AtCounter(const game::LinkDesk& t) {
        glm::vec3 top = t.桌面点位->GetTransform().Position();
        glm::vec3 look = t.面向位置->GetTransform().Position();
        glm::vec3 d = look - top;
        d.y = 0;
        return top + glm::normalize(d) * 0.65f;
    }

    /// Stands on a pad until it is paid or the wallet is empty; true when it unlocked.
    bool PayPad(const std::string& savestr) {
        game::UnlockManager* pad = Pad(savestr);
        if (!pad) return false;
        engine::Ref<game::UnlockManager> ref = pad;
        StandAt(pad->GetTransform().Position());
        RunUntil([&] { return !ref || ref->Unlocked() || !Keeper().HaveMoney(); }, 10.0);
        RunSeconds(0.1);
        return !ref || ref->Unlocked();
    }

    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{kContent, *prefs, 7};
};

}  // namespace contenttest
