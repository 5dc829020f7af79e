#pragma once
// The visible game state as one JSON object with stable field names: what a
// player could read off the screen, for tests, bug reports and tools.
//
// A table's "state" is what the level made of it: "open" once the table
// manager has opened it for customers (never before a chef place is bought,
// whatever its saved key says, which is "saved_open"), "offered" while its pad
// is shown, else "closed". Per table also: "queue" (live customers queued) with
// their ids in "queue_customers", "places" (stand positions), "bills",
// "waiting_for_bills" (the queue is frozen until they are collected),
// "last_eater" (id or null) and "last_eater_waiting" (it waits off screen).
// "customers" counts the customers on screen; "customer_list" has every
// customer, those waiting off screen too: "id" (its place in this list, in scene order),
// "table" (index or null), "place" (1 = front, 0 = none yet), "state"
// ("standing", "walking", "leaving", "waiting_off_screen"), "visible",
// "can_eat", "ate_or_gave_up", "waited" (seconds at its place), "position".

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
