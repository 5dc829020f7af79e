#pragma once
// Internal to the physics module. Bullet allocates as it goes: a broad-phase proxy
// each time a body rejoins the world (settling, unsettling, a rebuilt shape), the
// helpers of a compound pair, growing contact arrays. Routed through the engine's
// block pool (engine/platform/BlockPool.h), freed blocks are kept by size and handed
// out again, so a steady step reaches the system allocator only when it needs more
// than it ever held. Blocks are 16-byte aligned, as Bullet's vector types want.

namespace engine::physics {

/// Installs the recycling allocator for Bullet, once per process, before the first
/// Bullet object is made (the physics world's first member does it). Left out in a
/// sanitizer build, which should see every block.
struct BulletHeap {
    BulletHeap();
};

}  // namespace engine::physics
