#pragma once
// The pointer to the next goal: a row of arrows on the floor from the chef
// toward the next useful thing (GameView's goal) and a ring round it, shown all
// the time on the first level and elsewhere once the chef has stood idle for a
// few seconds. Also the rings that mark every station's work spot. It only
// reads the view, so it never changes what the game saves.

#include <vector>

#include <glm/vec3.hpp>

#include "app/window/GameView.h"
#include "app/window/Renderer.h"

namespace app {

class GoalPointer {
public:
    /// Seconds of standing still before the pointer shows outside the first level.
    static constexpr float kIdleSeconds = 4.0f;

    /// Takes in one frame of `dt` seconds (the game's frame time).
    void Update(const GameView& view, float dt);
    /// Whether the arrows show now.
    bool Visible() const { return visible; }
    /// Appends this frame's floor marks; `time` animates them.
    void Marks(const GameView& view, double time, std::vector<FloorMark>& out) const;

private:
    glm::vec3 lastChef{0.0f};
    float idle = 0.0f;
    bool seen = false;
    bool visible = false;
};

}  // namespace app
