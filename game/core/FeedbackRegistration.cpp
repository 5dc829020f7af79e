/*
 * Registers the options panel and the small scene behaviours under the names that content uses for
 * them. Types with their own data bind it as fields, and the panel's handlers are bound as methods
 * so they can be called by name. The order matters at the end, where the animator state behaviour
 * builds on a base type that the engine has to register first.
 */
#include "game/core/FeedbackRegistration.h"

#include "engine/anim/AnimComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/core/AnimationSetBool.h"
#include "game/core/AudoDestroy.h"
#include "game/core/CamFellow.h"
#include "game/core/Collect.h"
#include "game/core/LookCam.h"
#include "game/core/OptionManager.h"
#include "game/core/Roller.h"
#include "game/core/SelfRotate.h"

namespace game {

void RegisterFeedbackComponents() {
    static bool done = false;
    // Later calls leave here, so no type is added twice.
    if (done) return;
    done = true;
    auto& registry = engine::ComponentRegistry::Global();

    // The handlers are reached from content by these strings, so one that no C++ code calls may
    // still be in use. Check the scene and template files before removing or renaming it.
    registry.Add<OptionManager>("OptionManager")
        .Field("左侧", &OptionManager::左侧)
        .Field("popDownPanel", &OptionManager::popDownPanel)
        .Field("Img_sound", &OptionManager::Img_sound)
        .Field("Img_haptic", &OptionManager::Img_haptic)
        .Field("as_other", &OptionManager::as_other)
        .Field("ac_click", &OptionManager::ac_click)
        .Field("ac_hold", &OptionManager::ac_hold)
        .Field("ac_success", &OptionManager::ac_success)
        .Field("ac_failed", &OptionManager::ac_failed)
        .Field("ac_package", &OptionManager::ac_package)
        .Field("ac_packagept", &OptionManager::ac_packagept)
        .Field("ac_money", &OptionManager::ac_money)
        .Field("ac_shiqu", &OptionManager::ac_shiqu)
        .Field("ac_fangzhi", &OptionManager::ac_fangzhi)
        .Field("sp_sound", &OptionManager::sp_sound)
        .Field("sp_haptic", &OptionManager::sp_haptic)
        .Method("InitSoundAndHaptic", &OptionManager::InitSoundAndHaptic)
        .Method("OnClickOption", &OptionManager::OnClickOption)
        .Method("HidePanel", &OptionManager::HidePanel)
        .Method("OnClickSound", &OptionManager::OnClickSound)
        .Method("OnClickHaptic", &OptionManager::OnClickHaptic)
        .Method("OnClick", &OptionManager::OnClick)
        .Method("OnFall", &OptionManager::OnFall)
        .Method("OnSuccess", &OptionManager::OnSuccess)
        .Method("OnFailed", &OptionManager::OnFailed)
        .Method("OnPackage", &OptionManager::OnPackage)
        .Method("OnPackagePut", &OptionManager::OnPackagePut)
        .Method("OnCash", &OptionManager::OnCash)
        .Method("OnShiqu", &OptionManager::OnShiqu)
        .Method("OnFangzhi", &OptionManager::OnFangzhi);

    registry.Add<SelfRotate>("SelfRotate").Field("speed", &SelfRotate::speed);
    // The body is found on first activation, not set in content.
    registry.Add<Roller>("Roller").Field("tangentSpeed", &Roller::tangentSpeed).Field("radius", &Roller::radius);
    registry.Add<LookCam>("LookCam").Field("cam", &LookCam::cam);
    // Content may leave "fellowed" out: FixedUpdate returns when the reference is empty.
    registry.Add<CamFellow>("CamFellow").Field("fellowed", &CamFellow::fellowed);
    // The lifetime is a constant of the class, so content can place this component but cannot
    // change its 2.5 seconds.
    registry.Add<AudoDestroy>("AudoDestroy");
    // Collect has no code of its own; this name is how the template's hint object gets into it.
    registry.Add<Collect>("Collect").Field("tipp", &Collect::tipp);

    // The state behaviour takes its "state" field from the engine's base type.
    engine::RegisterAnimComponents();
    // The result of Find is dereferenced at once, so the base type must already be in the
    // registry. Moving this above RegisterAnimComponents would break that.
    registry.Add<AnimationSetBool>("AnimationSetBool")
        .Inherit(*registry.Find("AnimatorStateBehaviour"))
        .Field("m_boolName", &AnimationSetBool::m_boolName);
}

}  // namespace game
