/*
 * Binds a floor zone to one of three panels and shows it while the player is inside. Start fetches
 * the panel from the SaveManager, and chef zones are also linked to their station through Level;
 * the trigger methods then work only with the stored reference, so a zone without a panel does
 * nothing on contact. Parse reads the zone kind from scene data.
 */
#include "game/progression/Upgrade.h"

#include <iostream>

#include "engine/physics/Collider.h"
#include "game/core/SaveManager.h"
#include "game/core/Level.h"
#include "game/progression/UpgradeUI.h"
#include "game/core/Level.h"
#include "game/core/Problems.h"

namespace game {

void Upgrade::Start() {
    SaveManager* store = Level::Of(*this).Save();
    if (!store) {
        Report("finds no SaveManager holding the panels");
        return;
    }
    switch (类型选择) {
        case 升级类型::玩家升级:
            面板 = store->玩家升级面板获取();
            break;
        case 升级类型::雇佣面板:
            面板 = store->雇用面板获取();
            break;
        case 升级类型::厨师升级: {
            面板 = store->厨师升级面板获取();
            if (!Level::LinkChefZone(GetObject(), 面板.Get(), craft, 厨师代码))
                Report("is a chef-upgrade zone with no Station among its parents");
            break;
        }
    }
    if (!面板) Report("has no panel to open");
}

void Upgrade::OnTriggerEnter(engine::Collider& other) {
    if (!other.GetObject().CompareTag("Player")) return;
    engine::GameObject* panel = 面板.Get();
    if (!panel) return;
    UpgradeUI* ui = panel->GetComponent<UpgradeUI>();
    switch (类型选择) {
        case 升级类型::雇佣面板:
            panel->SetActive(true);
            if (ui) ui->InitGuYong("Hire Chef");
            break;
        case 升级类型::厨师升级:
            // The station may have hired its chef since the zone was set up.
            Level::TakeWorker(GetObject(), craft);
            panel->SetActive(true);
            // The index counts from zero and the title from one, so 厨师代码 0 gives "Chef 1 Upgrade".
            if (ui) ui->Init("Chef " + std::to_string(厨师代码 + 1) + " Upgrade", 厨师代码, Level::Resolve(craft));
            break;
        case 升级类型::玩家升级:
            panel->SetActive(true);
            // No chef is involved here, so -1 and null take the places of index and worker.
            if (ui) ui->Init("Player Upgrade", -1, nullptr);
            break;
    }
    // Tested after the switch, so a panel without the component is still opened, only not filled.
    if (!ui) Report("opens '" + panel->Name() + "', which has no UpgradeUI");
}

void Upgrade::OnTriggerExit(engine::Collider& other) {
    if (!other.GetObject().CompareTag("Player")) return;
    if (engine::GameObject* panel = 面板.Get()) panel->SetActive(false);
}


void Upgrade::Report(const std::string& message) const {
    ReportProblem("Upgrade '" + GetObject().Name() + "': " + message);
}

}  // namespace game

namespace engine {

void FieldTraits<game::Upgrade::升级类型>::Parse(const Json& j, game::Upgrade::升级类型& out, FieldContext& ctx) {
    using Kind = game::Upgrade::升级类型;
    static constexpr std::pair<std::string_view, Kind> kinds[] = {
        {"玩家升级", Kind::玩家升级}, {"厨师升级", Kind::厨师升级}, {"雇佣面板", Kind::雇佣面板}};
    // Names must match exactly. A match returns at once, so unknown names and values that are not
    // strings both reach Fail with out unchanged.
    if (j.is_string())
        for (const auto& [name, kind] : kinds)
            if (j.get<std::string>() == name) {
                out = kind;
                return;
            }
    ctx.Fail("expected a member name of Upgrade.升级类型 (members: 玩家升级, 厨师升级, 雇佣面板), got " + j.dump());
}

}  // namespace engine
