#pragma once
// What happens in one subsystem that others react to, as plain values. A
// component raises an event into its level where it happens; the level keeps
// it until the end of the frame stage it was raised in and then hands it to
// the listeners, in the order raised, the way the physics world reports its
// trigger contacts after its step (see Level::Raise).

#include <cstdint>
#include <glm/vec3.hpp>

#include "engine/scene/Object.h"
#include "game/core/Items.h"

namespace game {

enum class LevelEventKind : std::uint8_t {
    /// A bill came into play: a customer's payment laid on a table, or one laid on the back.
    BillLanded,
    /// The player picked a bill up (it flies to the wallet or onto the back).
    BillCollected,
    /// A station finished a product (it goes onto the output shelf or over it to the belt).
    ProductMade,
    /// A pad was paid in full during play (not when a paid pad is rebuilt at load).
    PadPaid,
    /// Every bill of a table's last meal was collected; its queue moves on.
    TableCleared,
};

/// What a paid pad sold.
enum class PadKind : std::uint8_t { Station, CuttingStation, Shelf, Table, Lift };

struct LevelEvent {
    LevelEventKind kind = LevelEventKind::BillLanded;
    /// Who raised it: the bill (Money), the station, the pad (UnlockManager) or the table
    /// (LinkDesk). May be gone by the time the event is read.
    engine::ObjectId source;
    /// Where it happened (the raiser's position then), world units.
    glm::vec3 at{0.0f};
    /// ProductMade: the product.
    ItemKind item = ItemKind::三文鱼;
    /// BillCollected: the bill's worth; ProductMade: its portions; PadPaid: the price.
    std::int64_t amount = 0;
    /// PadPaid: what the pad sold.
    PadKind pad = PadKind::Station;
    /// TableCleared: the table's index in the table manager's list.
    std::int32_t table = 0;
};

}  // namespace game
