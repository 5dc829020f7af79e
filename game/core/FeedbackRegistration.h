#pragma once

namespace game {

/// Registers the options panel, its sound cues and the small scene behaviours,
/// with their designer fields and the handlers that buttons and animation events call.
void RegisterFeedbackComponents();

}  // namespace game
