#pragma once
// The options panel and the game's sound cues.
//
// The panel slides in from one side when the options button is pressed and
// slides out again on the next press or 5 s after it came in. Its two
// switches turn sound effects and vibration on and off; both settings live in
// the store as "Sound" and "Haptic" (1 on, 0 off) and start on for a new
// player and after every level change (which wipes the store).
//
// Every sound cue of the game plays once on `as_other`, overlapping whatever
// it is already playing; muting that one source is what "sound off" means.
// Other components call the cues through their level (Level::Options()); buttons and animation
// events call them by name.

#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UIImage.h"

namespace game {

class OptionManager : public engine::Component {
public:
    /// Panel's local x when shown, and its distance from there when hidden (canvas units).
    static constexpr float kShownX = 0.0f;
    static constexpr float kHiddenOffset = 200.0f;
    /// Seconds a slide in or out takes.
    static constexpr double kSlideSeconds = 0.2;
    /// Seconds after coming in that the panel leaves by itself.
    static constexpr double kAutoHideSeconds = 5.0;

    /// True: the panel slides in from the left (hidden at x = -200); false: from the right (+200). Level design.
    bool 左侧 = false;
    /// The sliding options panel. Level design.
    engine::Ref<engine::GameObject> popDownPanel;
    /// The sound and vibration switches. Level design.
    engine::Ref<engine::UIImage> Img_sound;
    engine::Ref<engine::UIImage> Img_haptic;
    /// Plays every cue; muted while sound is off. Level design.
    engine::Ref<engine::AudioSource> as_other;
    /// The cue sounds. Level design (built-in clip names).
    const engine::AudioClip* ac_click = nullptr;
    const engine::AudioClip* ac_hold = nullptr;
    const engine::AudioClip* ac_success = nullptr;
    const engine::AudioClip* ac_failed = nullptr;
    const engine::AudioClip* ac_package = nullptr;
    const engine::AudioClip* ac_packagept = nullptr;
    const engine::AudioClip* ac_money = nullptr;
    const engine::AudioClip* ac_shiqu = nullptr;
    const engine::AudioClip* ac_fangzhi = nullptr;
    /// Switch pictures: entry 0 = on, entry 1 = off. Level design.
    std::vector<const engine::Sprite*> sp_sound;
    std::vector<const engine::Sprite*> sp_haptic;

    /// Registers with the level, writes the default settings for a new player, shows the settings.
    void Awake() override;

    /// Shows the stored settings on the switches and mutes or unmutes `as_other`.
    void InitSoundAndHaptic();
    /// The options button: slides the panel in (and schedules HidePanel) or out.
    void OnClickOption();
    /// Slides the panel out; also the scheduled call after it came in.
    void HidePanel();
    /// The sound switch: flips "Sound", the picture and the mute, then a 10 ms buzz.
    void OnClickSound();
    /// The vibration switch: flips "Haptic" and the picture, then a 10 ms buzz if now on.
    void OnClickHaptic();

    // --- sound cues: each plays its clip once on as_other ---------------------
    void OnClick();       ///< ac_click: UI buttons
    void OnFall();        ///< ac_hold
    void OnSuccess();     ///< ac_success: money into the wallet
    void OnFailed();      ///< ac_failed
    void OnPackage();     ///< ac_package
    void OnPackagePut();  ///< ac_packagept
    void OnCash();        ///< ac_money
    void OnShiqu();       ///< ac_shiqu: the player takes an item
    void OnFangzhi();     ///< ac_fangzhi: the player puts an item down

private:
    float HiddenX() const { return 左侧 ? -kHiddenOffset : kHiddenOffset; }
    void SlidePanelTo(float x);
    void PlayCue(const engine::AudioClip* clip);
    /// Shows entry 0 (on) or 1 (off) of `pictures` as the switch's override picture.
    void ShowSwitch(const engine::Ref<engine::UIImage>& image, const std::vector<const engine::Sprite*>& pictures,
                    bool on, std::string_view field);
};

}  // namespace game
