#pragma once
// Sits on a table's cash-collect marker template and names the hint object
// that the table shows and hides; the table reads `tipp` when it loads the marker.

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class Collect : public engine::Component {
public:
    /// The hint shown on the marker. Template data.
    engine::Ref<engine::GameObject> tipp;
};

}  // namespace game
