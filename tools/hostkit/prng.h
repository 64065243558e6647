// The simulation's random numbers: std::mt19937_64, whose output sequence
// the C++ standard fixes, with the distributions written out here, because
// the standard library's distributions differ between implementations and a
// seed must give the same run everywhere.
#ifndef TEVRTP_HOSTKIT_PRNG_H
#define TEVRTP_HOSTKIT_PRNG_H

#include <cstdint>
#include <random>

namespace hostkit {

class Prng {
 public:
  explicit Prng(uint64_t seed) : engine_(seed) {}

  uint64_t Next() { return engine_(); }
  // Uniform in [0, 1), from the top 53 bits.
  double Uniform01() { return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [lo, hi).
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform01(); }
  // True with probability p (p <= 0 never, p >= 1 always).
  bool Chance(double p) { return Uniform01() < p; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_PRNG_H
