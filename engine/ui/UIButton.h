#pragma once
// A clickable UI element. A click (hit-tested by the UI system, or Click()
// called by autoplay) runs the `onClick` bindings in order: a registered
// method by name, or an int handler with the binding's fixed argument, which
// is how one panel method serves every row ("OnClick" with 1, 2, 3).
//
//   engine::UIButton::RegisterIntHandler("OnClick", &UpgradeUI::OnClick);
//   {"type": "UIButton", "onClick": [{"target": "panel", "method": "OnClick", "argument": 2}]}
//
// The button needs a graphic (an image, or a text) on its object or below it
// to be hit by clicks at screen points.

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/EventBinding.h"

namespace engine {

class UIButton : public Component {
public:
    /// Calls made on every click, in order.
    std::vector<EventBinding> onClick;
    /// A non-interactable button still swallows clicks but calls nothing.
    bool interactable = true;

    /// Runs the bindings when the button is interactable, active and enabled;
    /// returns whether it did. Bindings whose target is gone are skipped.
    bool Click();
    /// Number of clicks that ran the bindings, for tests and autoplay.
    int ClickCount() const { return clicks; }

    /// Registers `void T::name(int)` so that bindings with an argument can call it.
    template <class T, class Param>
    static void RegisterIntHandler(std::string name, void (T::*fn)(Param)) {
        ArgumentHandlers<int>::Register(std::move(name), fn);
    }

private:
    int clicks = 0;
};

}  // namespace engine
