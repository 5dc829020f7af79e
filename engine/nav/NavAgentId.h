#pragma once

#include <cstdint>

namespace engine {

/// Value handle of a navigation agent in a NavWorld: its slot index plus one and the
/// generation of that slot when the agent was added. The zero value means "no agent".
/// An id goes stale when its agent is removed; a stale id never reaches the agent that
/// later reuses the slot, so NavWorld::IsValid is the "does it still exist" test.
struct NavAgentId {
    /// Slot index + 1; 0 for "no agent".
    std::uint32_t index1 = 0;
    /// Generation of the slot when this id was issued.
    std::uint32_t generation = 0;

    /// True for the "no agent" value (it may still be stale when not null: ask the world).
    bool IsNull() const { return index1 == 0; }

    friend bool operator==(NavAgentId, NavAgentId) = default;
};

}  // namespace engine
