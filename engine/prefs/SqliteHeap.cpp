#include "engine/prefs/SqliteHeap.h"

#include "engine/platform/Sanitizers.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine::prefs {

namespace {

// Each block starts with a header naming its size class, or its size when it is
// too large to keep. The store's connection and its checkpoint thread's both
// allocate, hence the lock.
struct Header {
    std::uint64_t size;       // usable bytes
    std::uint32_t sizeClass;  // kLarge: from and back to the system allocator
    std::uint32_t unused;
};
static_assert(sizeof(Header) == 16, "keeps blocks 16-byte aligned");

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 641;  // blocks up to 10 KiB are kept: a page and its cache header fit
constexpr std::uint32_t kLarge = 0xffffffffu;

struct FreeBlock {
    FreeBlock* next;
};

std::mutex lock;
FreeBlock* freeLists[kClasses] = {};

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }

[[maybe_unused]] void* Allocate(int requested) {
    if (requested <= 0) return nullptr;
    const auto size = static_cast<std::size_t>(requested);
    const std::size_t sizeClass = ClassOf(size);
    if (sizeClass < kClasses) {
        {
            std::lock_guard guard(lock);
            if (FreeBlock* block = freeLists[sizeClass]) {
                freeLists[sizeClass] = block->next;
                return block;
            }
        }
        auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + sizeClass * kGrain));
        if (!header) return nullptr;
        *header = {sizeClass * kGrain, static_cast<std::uint32_t>(sizeClass), 0};
        return header + 1;
    }
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (!header) return nullptr;
    *header = {size, kLarge, 0};
    return header + 1;
}

[[maybe_unused]] void Free(void* memory) {
    if (!memory) return;
    Header* header = static_cast<Header*>(memory) - 1;
    if (header->sizeClass == kLarge) {
        std::free(header);
        return;
    }
    std::lock_guard guard(lock);
    auto* block = static_cast<FreeBlock*>(memory);
    block->next = freeLists[header->sizeClass];
    freeLists[header->sizeClass] = block;
}

[[maybe_unused]] int Size(void* memory) {
    if (!memory) return 0;
    return static_cast<int>((static_cast<Header*>(memory) - 1)->size);
}

[[maybe_unused]] void* Reallocate(void* memory, int requested) {
    if (!memory) return Allocate(requested);
    const auto size = static_cast<std::size_t>(requested);
    Header* header = static_cast<Header*>(memory) - 1;
    if (size <= header->size && (header->sizeClass == kLarge || ClassOf(size) == header->sizeClass)) return memory;
    void* grown = Allocate(requested);
    if (!grown) return nullptr;  // SQLite keeps the old block, as with realloc
    std::memcpy(grown, memory, size < header->size ? size : static_cast<std::size_t>(header->size));
    Free(memory);
    return grown;
}

[[maybe_unused]] int Roundup(int requested) {
    const auto size = static_cast<std::size_t>(requested);
    if (ClassOf(size) < kClasses) return static_cast<int>(ClassOf(size) * kGrain);
    return requested;
}

[[maybe_unused]] int Init(void*) { return SQLITE_OK; }
[[maybe_unused]] void Shutdown(void*) {}

}  // namespace

bool InstallSqliteHeap() {
#if !defined(SUSHIYA_ASAN) && !defined(SUSHIYA_TSAN)
    static const bool installed = [] {
        static const sqlite3_mem_methods methods = {&Allocate, &Free, &Reallocate, &Size, &Roundup,
                                                    &Init,     &Shutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return installed;
#else
    return false;
#endif
}

}  // namespace engine::prefs
