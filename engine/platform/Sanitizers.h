#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer: gcc says so
// through __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__, clang through __has_feature.
// Code that swaps allocators or hides a driver's allocations asks here, so both
// compilers' sanitizer builds behave alike.

#if defined(__SANITIZE_ADDRESS__)
#define SUSHIYA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUSHIYA_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define SUSHIYA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SUSHIYA_TSAN 1
#endif
#endif
