// A level file sets the options manager and the small behaviours by their
// content names, and the manager wakes with its references already in place.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioComponents.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/UIComponents.h"
#include "game/core/AnimationSetBool.h"
#include "game/core/AudoDestroy.h"
#include "game/core/CamFellow.h"
#include "game/core/Collect.h"
#include "game/core/FeedbackRegistration.h"
#include "game/core/LookCam.h"
#include "game/core/OptionManager.h"
#include "game/core/SelfRotate.h"

namespace {

// Loads a small level from JSON and checks that the values in it arrive in the component fields.
// Objects refer to each other by id, clips by name and sprites by path, and the manager names ids
// that are defined further down. The component types must be registered, the sprite files written
// and the settings stored before the load, because loading creates the components by type name and
// wakes the manager, which shows the stored settings at once. The test then finds the objects by
// name and compares their fields.
constexpr const char* kLevel = R"({"objects": [
  {"name": "OptionManager", "components": [{"type": "OptionManager",
      "左侧": true, "popDownPanel": "panel", "Img_sound": "sound", "Img_haptic": "haptic", "as_other": "cues",
      "ac_click": "click", "ac_hold": "hold", "ac_success": "success", "ac_failed": "failed",
      "ac_package": "package", "ac_packagept": "packagept", "ac_money": "money",
      "ac_shiqu": "shiqu", "ac_fangzhi": "fangzhi",
      "sp_sound": ["Option/on", "Option/off"], "sp_haptic": ["Option/on", "Option/off"]}]},
  {"name": "Cues", "id": "cues", "components": [{"type": "AudioSource", "playOnAwake": false}]},
  {"name": "Panel", "id": "panel", "position": [-200, 0, 0], "children": [
    {"name": "Sound", "id": "sound", "components": [{"type": "UIImage"}]},
    {"name": "Haptic", "id": "haptic", "components": [{"type": "UIImage"}]}]},
  {"name": "Fan", "id": "fan", "components": [{"type": "SelfRotate", "speed": -30}, {"type": "LookCam", "cam": "fan"},
      {"type": "CamFellow", "fellowed": "fan"}, {"type": "Collect", "tipp": "fan"}]},
  {"name": "Puff", "active": false, "components": [{"type": "AudoDestroy"}]},
  {"name": "Guest", "components": [
      {"type": "Animator", "controller": {"parameters": {"eat": false}, "states": {"Eat": {"length": 1.0}}, "defaultState": "Eat"}},
      {"type": "AnimationSetBool", "state": "Eat", "m_boolName": "eat"}]}
]})";

TEST(FeedbackSceneFile, LevelFileSetsEveryDesignerField) {
    // The level names its components by strings such as "UIImage" and "SelfRotate", so the three
    // registrations have to come before LoadScene.
    engine::RegisterAudioComponents();
    engine::RegisterUIComponents();
    game::RegisterFeedbackComponents();

    // The folder name is fixed, so leftovers of an earlier run are reused and overwritten rather
    // than piling up.
    const auto content = std::filesystem::temp_directory_path() / "sushiya-feedback-scenefile";
    std::filesystem::create_directories(content / "sprites" / "Option");
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before the load reads it.
    std::ofstream(content / "sprites" / "Option" / "on.json") << R"({"color": "#44dd66", "shape": "circle"})";
    std::ofstream(content / "sprites" / "Option" / "off.json") << R"({"color": "#888888", "shape": "circle"})";

    auto store = engine::PreferenceStore::InMemory();
    // The two settings differ on purpose: both switches use the same pair of pictures, so equal
    // values could not show that each one reads its own key.
    store->SetInt("Sound", 0);
    store->SetInt("Haptic", 1);
    // The runtime is given the store and the scene is given the runtime. Locals are destroyed in
    // reverse order, so each goes before what it was built on.
    engine::Runtime runtime(content, *store, 1);
    engine::Scene scene(&runtime, "level.json");
    engine::SceneFile::LoadScene(scene, engine::Json::parse(kLevel), "level.json", runtime.GetResources());

    auto* options = scene.FindByName("OptionManager")->GetComponent<game::OptionManager>();
    // Stops the test here on a null pointer, since the lines below dereference it.
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->左侧);
    EXPECT_EQ(options->popDownPanel.Get(), scene.FindByName("Panel"));
    EXPECT_EQ(options->ac_shiqu->name, "shiqu");
    EXPECT_EQ(options->ac_fangzhi->name, "fangzhi");
    ASSERT_EQ(options->sp_sound.size(), 2u);
    // Awake ran after the references were resolved: the stored settings show.
    EXPECT_TRUE(options->as_other->mute);
    // The first sprite in the list means on and the second off, so the stored 0 for sound picks
    // "Option/off" and the 1 for haptic picks "Option/on".
    EXPECT_EQ(options->Img_sound->overrideSprite->path, "Option/off");
    EXPECT_EQ(options->Img_haptic->overrideSprite->path, "Option/on");

    engine::GameObject* fan = scene.FindByName("Fan");
    EXPECT_FLOAT_EQ(fan->GetComponent<game::SelfRotate>()->speed, -30.0f);
    // The fan refers to its own id, so a reference must resolve even to the object that holds it.
    // The id is "fan", while the lookup above uses the name "Fan".
    EXPECT_EQ(fan->GetComponent<game::LookCam>()->cam.Get(), fan);
    EXPECT_EQ(fan->GetComponent<game::CamFellow>()->fellowed.Get(), fan);
    EXPECT_EQ(fan->GetComponent<game::Collect>()->tipp.Get(), fan);
    // Puff is inactive in the file, so this also shows that an inactive object is found by name
    // and has its component.
    EXPECT_NE(scene.FindByName("Puff")->GetComponent<game::AudoDestroy>(), nullptr);
    auto* hook = scene.FindByName("Guest")->GetComponent<game::AnimationSetBool>();
    EXPECT_EQ(hook->state, "Eat");
    EXPECT_EQ(hook->m_boolName, "eat");

    std::filesystem::remove_all(content);
}

}  // namespace
