#pragma once

// Engine-internal: the last few navigation tiles built, keyed by the exact bytes of their
// build input. A level that is loaded again (a restart, the content checker after the
// game's own load) gives the same floors, obstacles and settings, and the Recast build is
// deterministic, so the tile it would make is the one already made; a hit copies it
// instead of building it again. Any difference in any input, names and order included,
// is a different key.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/nav/NavBuildInput.h"
#include "engine/nav/NavMeshBuilder.h"

namespace engine {

/// Hits and misses since the process started (or the last Clear).
struct NavMeshCacheStats {
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};

class NavMeshCache {
public:
    /// Entries kept by default.
    static constexpr std::size_t DefaultCapacity = 4;
    /// Tile bytes kept at most, over all entries; a larger tile is built and not kept.
    static constexpr std::size_t MaxBytes = 64u << 20;

    /// The exact bytes `input` is built from: every field of every floor, obstacle and
    /// setting, in order, floats by their bits.
    static std::string Key(const NavBuildInput& input);

    /// Builds `input` into `tile` as NavMeshBuilder::BuildTile does, or copies the tile
    /// (or the error) that an identical earlier input gave.
    static std::string BuildTile(const NavBuildInput& input, NavMeshTile& tile);

    /// Entries kept; 0 turns the cache off (every build runs). Drops the oldest past it.
    static void SetCapacity(std::size_t entries);
    static std::size_t Capacity();
    /// Forgets every entry and zeroes the counters.
    static void Clear();
    static NavMeshCacheStats Stats();
};

}  // namespace engine
