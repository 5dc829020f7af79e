#include "game/core/OptionManager.h"

#include <cstdio>
#include <string>

#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"
#include "game/core/GameServices.h"
#include "game/core/SaveKeys.h"
#include "game/core/MultiHaptic.h"
#include "game/core/Level.h"
#include "game/core/Problems.h"

namespace game {

void OptionManager::Awake() {
    Level::Of(*this).Register(*this);
    engine::PreferenceStore& prefs = Prefs(*this);
    // "Sound" alone marks a store that has seen the options: a new player, or a
    // level change that wiped everything, gets both switches on.
    if (!prefs.HasKey(keys::kSound)) {
        prefs.SetInt(keys::kSound, 1);
        prefs.SetInt(keys::kHaptic, 1);
    }
    InitSoundAndHaptic();
}

void OptionManager::InitSoundAndHaptic() {
    engine::PreferenceStore& prefs = Prefs(*this);
    bool sound = prefs.GetInt(keys::kSound) == 1;
    ShowSwitch(Img_sound, sp_sound, sound, "sp_sound");
    if (as_other) as_other->mute = !sound;
    ShowSwitch(Img_haptic, sp_haptic, prefs.GetInt(keys::kHaptic) == 1, "sp_haptic");
}

void OptionManager::OnClickOption() {
    engine::GameObject* panel = popDownPanel.Get();
    if (!panel) return;
    float x = panel->GetTransform().LocalPosition().x;
    // At or beyond the shown side: hide. Mid-slide in counts as hidden, so a
    // quick second press sends it in again and schedules a second HidePanel.
    bool shown = 左侧 ? x >= kShownX : x <= kShownX;
    if (shown) {
        SlidePanelTo(HiddenX());
        CancelInvoke("HidePanel");
    } else {
        SlidePanelTo(kShownX);
        Invoke("HidePanel", kAutoHideSeconds);
    }
}

void OptionManager::HidePanel() { SlidePanelTo(HiddenX()); }

void OptionManager::OnClickSound() {
    engine::PreferenceStore& prefs = Prefs(*this);
    bool nowOn = prefs.GetInt(keys::kSound) != 1;
    prefs.SetInt(keys::kSound, nowOn ? 1 : 0);
    ShowSwitch(Img_sound, sp_sound, nowOn, "sp_sound");
    if (as_other) as_other->mute = !nowOn;
    MultiHaptic::HapTic(*this, 1);
}

void OptionManager::OnClickHaptic() {
    engine::PreferenceStore& prefs = Prefs(*this);
    bool nowOn = prefs.GetInt(keys::kHaptic) != 1;
    prefs.SetInt(keys::kHaptic, nowOn ? 1 : 0);
    ShowSwitch(Img_haptic, sp_haptic, nowOn, "sp_haptic");
    // Reads the new value: switching on confirms with a buzz, switching off stays still.
    MultiHaptic::HapTic(*this, 1);
}

void OptionManager::OnClick() { PlayCue(ac_click); }
// The fall cue has no clip of its own; it shares the hold sound.
void OptionManager::OnFall() { PlayCue(ac_hold); }
void OptionManager::OnSuccess() { PlayCue(ac_success); }
void OptionManager::OnFailed() { PlayCue(ac_failed); }
void OptionManager::OnPackage() { PlayCue(ac_package); }
void OptionManager::OnPackagePut() { PlayCue(ac_packagept); }
void OptionManager::OnCash() { PlayCue(ac_money); }
void OptionManager::OnShiqu() { PlayCue(ac_shiqu); }
void OptionManager::OnFangzhi() { PlayCue(ac_fangzhi); }

void OptionManager::SlidePanelTo(float x) {
    if (engine::GameObject* panel = popDownPanel.Get()) engine::Tween::LocalMoveX(*panel, x, kSlideSeconds);
}

void OptionManager::PlayCue(const engine::AudioClip* clip) {
    if (as_other) as_other->PlayOneShot(clip);
}

void OptionManager::ShowSwitch(const engine::Ref<engine::UIImage>& image,
                               const std::vector<const engine::Sprite*>& pictures, bool on, std::string_view field) {
    engine::UIImage* target = image.Get();
    if (!target) return;
    std::size_t entry = on ? 0 : 1;
    if (entry >= pictures.size()) {
        ReportProblem("OptionManager on '" + GetObject().Name() + "': " + std::string(field) +
                      " needs 2 pictures (on, off), has " + std::to_string(pictures.size()));
        return;
    }
    target->overrideSprite = pictures[entry];
}

}  // namespace game
