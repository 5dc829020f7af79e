/*
 * Replaces the C allocator's entry points so that a call passes Note() before glibc's own function
 * does the work. Note() counts only between Begin() and End(), in a thread-local total. With
 * tracing on it also parks the call stack in this thread's pending list, which KeepSites() merges
 * into the shared site table or throws away. ReportSites() prints from that table, so stacks still
 * pending are missing from it. Sanitizer builds leave the entry points alone.
 */
#include "bench/support/CountedHeap.h"

#include <execinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Plain thread-locals of the executable: reading them never allocates.
thread_local bool counting = false;
thread_local std::uint64_t calls = 0;

// Call sites, in a fixed table: recording one must not allocate.
constexpr int kDepth = 12;
constexpr std::size_t kSites = 4096;
struct Site {
    void* frames[kDepth];
    int depth;
    std::uint64_t count;
};
Site sites[kSites];
int tracing = -1;  // unknown until first asked
// This frame's stacks, until KeepSites() says whether they count.
constexpr int kPending = 512;
struct Pending {
    void* frames[kDepth];
    int depth;
};
thread_local Pending pending[kPending];
thread_local int pendingCount = 0;
thread_local bool inTrace = false;

void RecordSite() {
    if (tracing < 0) {
        // An unset or empty variable, or one starting with '0', turns tracing off; '1' and 'yes'
        // turn it on. The answer stays in tracing, so later calls skip the environment.
        const char* v = std::getenv("SUSHIYA_BENCH_ALLOCATION_SITES");
        tracing = v && *v && *v != '0' ? 1 : 0;
    }
    if (!tracing || inTrace) return;
    inTrace = true;  // backtrace() allocates once, when it loads its unwinder
    void* frames[kDepth + 2];
    // Asks for 14 frames and drops the innermost two, so n is at most 12 and the copy fits
    // p.frames.
    int n = backtrace(frames, kDepth + 2) - 2;
    // Once 512 stacks wait, further ones are dropped, though calls still counts them.
    if (n > 0 && pendingCount < kPending) {
        Pending& p = pending[pendingCount++];
        std::memcpy(p.frames, frames + 2, sizeof(void*) * static_cast<std::size_t>(n));
        p.depth = n;
    }
    inTrace = false;
}

// Open addressing with linear probing: a slot with count 0 is free, a different stack moves on to
// the next slot, and a claimed or equal slot falls through to the increment. Slot 4095 is followed
// by 0; with the table full, a new stack is left out.
void Merge(void* const* frames, int n) {
    std::size_t hash = 1469598103934665603ull;
    for (int i = 0; i < n; ++i) hash = (hash ^ reinterpret_cast<std::uintptr_t>(frames[i])) * 1099511628211ull;
    for (std::size_t probe = 0; probe < kSites; ++probe) {
        Site& s = sites[(hash + probe) % kSites];
        if (s.count == 0) {
            std::memcpy(s.frames, frames, sizeof(void*) * static_cast<std::size_t>(n));
            s.depth = n;
        } else if (s.depth != n || std::memcmp(s.frames, frames, sizeof(void*) * static_cast<std::size_t>(n))) {
            continue;
        }
        ++s.count;
        break;
    }
}

inline void Note() {
    if (!counting) return;
    ++calls;
    RecordSite();
}
}  // namespace

void bench::heap::KeepSites(bool keep) {
    if (keep)
        for (int i = 0; i < pendingCount; ++i) Merge(pending[i].frames, pending[i].depth);
    pendingCount = 0;
}

void bench::heap::ReportSites(int top) {
    if (tracing != 1) return;
    std::vector<const Site*> used;
    for (const Site& s : sites)
        if (s.count) used.push_back(&s);
    std::sort(used.begin(), used.end(), [](const Site* a, const Site* b) { return a->count > b->count; });
    for (int i = 0; i < top && i < static_cast<int>(used.size()); ++i) {
        std::fprintf(stderr, "--- %llu allocations from:\n", static_cast<unsigned long long>(used[i]->count));
        backtrace_symbols_fd(const_cast<void* const*>(used[i]->frames), used[i]->depth, 2);
    }
}

namespace bench::heap {
void Begin() {
    calls = 0;
    counting = true;
}
std::uint64_t End() {
    counting = false;
    return calls;
}
}  // namespace bench::heap

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

bool bench::heap::Counting() { return false; }

#else

bool bench::heap::Counting() { return true; }

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
    Note();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    Note();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    Note();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    Note();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    Note();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    Note();
    // Only powers of two no smaller than a pointer pass: 24 & 23 is 16, so 24 is refused, while 32
    // & 31 is 0. Errors come back as the result, and *out stays untouched.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(std::size_t size) noexcept {
    Note();
    return __libc_memalign(4096, size);
}
}

#endif
