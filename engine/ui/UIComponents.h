#pragma once
// Registers the UI component types (UIRect, Canvas, UIImage, UIText,
// UIButton, UIShadow) and their content fields, so scene files can name them.
// Safe to call more than once.
//
// Effects written by the game derive from UIShadow and share its fields:
//   registry.Add<OutLineKiv>("OutLineKiv").Inherit(*registry.Find("UIShadow"));

namespace engine {

void RegisterUIComponents();

}  // namespace engine
