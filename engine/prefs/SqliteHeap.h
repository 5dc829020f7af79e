#pragma once
// Internal to the store. Debian's SQLite is built without lookaside memory and
// without its own pooled heap, so every statement step mallocs its record and
// cursor buffers and frees them again at reset: a few calls per key, every
// frame's commit. Routed through the engine's block pool
// (engine/platform/BlockPool.h), SQLite's freed blocks are kept by size and handed
// out again, so a steady commit reaches the system allocator only when it needs
// more than the store ever held.

namespace engine::prefs {

/// Installs the recycling allocator as SQLite's memory routines, once per process,
/// before SQLite starts (the first store's Open() does it). If SQLite already
/// started (another part of the program used it first) it keeps the system
/// allocator: slower commits, nothing else changes. Left out in a sanitizer
/// build, which should see every block. True if installed.
bool InstallSqliteHeap();

}  // namespace engine::prefs
