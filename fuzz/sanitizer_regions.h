// AddressSanitizer's questions and marks over a whole region at once, and
// nothing in a build without it.
#ifndef TEVRTP_FUZZ_SANITIZER_REGIONS_H
#define TEVRTP_FUZZ_SANITIZER_REGIONS_H

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEVRTP_FUZZ_WITH_ASAN 1
#endif
#endif
#if !defined(TEVRTP_FUZZ_WITH_ASAN) && defined(__SANITIZE_ADDRESS__)
#define TEVRTP_FUZZ_WITH_ASAN 1
#endif

#ifdef TEVRTP_FUZZ_WITH_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace tevrtp_fuzz {

#ifdef TEVRTP_FUZZ_WITH_ASAN
constexpr bool kWithAsan = true;
// Whether every byte of [p, p + n) may be read, from the shadow memory.
inline bool RegionReadable(const void* p, size_t n) { return __asan_region_is_poisoned(const_cast<void*>(p), n) == nullptr; }
inline void PoisonRegion(const void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
inline void UnpoisonRegion(const void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
constexpr bool kWithAsan = false;
inline bool RegionReadable(const void*, size_t) { return true; }
inline void PoisonRegion(const void*, size_t) {}
inline void UnpoisonRegion(const void*, size_t) {}
#endif

}  // namespace tevrtp_fuzz

#endif  // TEVRTP_FUZZ_SANITIZER_REGIONS_H
