#pragma once

namespace engine {

/// Body and motion of one navigation agent. Units: world units and seconds.
struct NavAgentSettings {
    /// Body radius for avoidance and collision; at most NavWorldSettings::maxAgentRadius.
    float radius = 0.35f;
    /// Body height; must be positive.
    float height = 2.0f;
    /// Top walking speed, units per second; zero or more.
    float speed = 3.5f;
    /// Largest change of velocity, units per second squared; high values make turns and
    /// stops look direct rather than sliding.
    float acceleration = 40.0f;
    /// The agent counts as arrived, and stops, once this close across to its destination
    /// (the crowd itself only slows down near the end); at least 0.01.
    float stoppingDistance = 0.15f;
};

}  // namespace engine
