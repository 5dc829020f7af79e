#include "engine/prefs/SqliteHeap.h"

#include "engine/platform/BlockPool.h"

#include <sqlite3.h>

#include <climits>
#include <cstddef>

namespace engine::prefs {

namespace {

using platform::BlockPool;

// SQLite asks for at most about 2 GiB (its limit is below INT_MAX), so every size
// the pool reports back fits an int.
static_assert(BlockPool::LargestKept <= static_cast<std::size_t>(INT_MAX));

void* Allocate(int requested) {
    if (requested <= 0) return nullptr;
    return BlockPool::Shared().Allocate(static_cast<std::size_t>(requested));
}

void Free(void* memory) { BlockPool::Shared().Free(memory); }

void* Reallocate(void* memory, int requested) {
    if (requested <= 0) return nullptr;  // SQLite frees instead; never reached
    return BlockPool::Shared().Reallocate(memory, static_cast<std::size_t>(requested));
}

int Size(void* memory) { return static_cast<int>(BlockPool::Size(memory)); }

int Roundup(int requested) {
    if (requested <= 0) return requested;
    return static_cast<int>(BlockPool::Roundup(static_cast<std::size_t>(requested)));
}

int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

}  // namespace

bool InstallSqliteHeap() {
    if constexpr (BlockPool::Enabled) {
        // The pool has its own lock: the store's checkpoint thread allocates on its own connection.
        static const bool installed = [] {
            static const sqlite3_mem_methods methods = {&Allocate, &Free,     &Reallocate, &Size,
                                                        &Roundup,  &Init,     &Shutdown,   nullptr};
            return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
        }();
        return installed;
    } else {
        return false;
    }
}

}  // namespace engine::prefs
