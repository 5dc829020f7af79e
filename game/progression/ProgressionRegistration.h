#pragma once

namespace game {

/// Registers the unlock pads and their labels, the unlock sequence, the upgrade
/// zones and panels (with their OnClick / OnClickGuren row handlers) and the toast.
/// Orders: UnlockSort -60 (with the level before the pads start), UnlockManager -50
/// (paid pads rebuild and register their stations before the table manager's
/// first check, which must keep an order above -50), UpgradeUI 10 (after SaveManager).
void RegisterProgressionComponents();

}  // namespace game
