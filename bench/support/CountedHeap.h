#pragma once
// Counts every call into the C allocator made on the calling thread while asked:
// malloc, calloc, realloc, the aligned forms, and through them every operator new
// (libstdc++'s goes to malloc), Bullet's, Detour's and SQLite's own allocations.
// Linked into a benchmark, it replaces the allocator's entry points for the whole
// program and forwards to glibc's.

#include <cstdint>

namespace bench::heap {

/// False in a sanitizer build (the sanitizer owns malloc): nothing is counted then.
bool Counting();
/// Starts counting this thread's allocations from zero.
void Begin();
/// Stops counting; returns the allocations since Begin().
std::uint64_t End();
/// With SUSHIYA_BENCH_ALLOCATION_SITES=1 in the environment, counted allocations are
/// grouped by call stack; this prints the `top` commonest to stderr (module+offset
/// addresses, for addr2line). Does nothing otherwise.
void ReportSites(int top);
/// The call stacks recorded since the last Begin() join the report (true) or are
/// forgotten (false, e.g. for a frame that created objects). Until called they wait.
void KeepSites(bool keep);

}  // namespace bench::heap
