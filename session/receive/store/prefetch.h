// A hint that a line of memory is about to be read. A session met again
// after many others finds its state out of the cache, and the lines one
// datagram needs are found one after the other; asked for together at the
// start, their misses overlap. Does nothing where the compiler has no hint.
#ifndef TEVRTP_SESSION_PREFETCH_H
#define TEVRTP_SESSION_PREFETCH_H

namespace tevrtp {

inline void Prefetch(const void* at) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(at);
#else
  (void)at;
#endif
}

// The same for a line about to be written.
inline void PrefetchToWrite(const void* at) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(at, 1);
#else
  (void)at;
#endif
}

constexpr int kCacheLineBytes = 64;

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_PREFETCH_H
