#pragma once
// The visible game state as one JSON object with stable field names: what a
// player could read off the screen, for tests, bug reports and tools.

#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Runtime;
}

namespace app {

/// The state of the scene now playing (an object with "frame", "level", ...).
nlohmann::json VisibleState(engine::Runtime& runtime);
/// Writes it to a file; false with a message when it cannot.
bool WriteVisibleState(engine::Runtime& runtime, const std::string& path);

}  // namespace app
