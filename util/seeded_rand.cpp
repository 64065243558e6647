/*
 * Draws nonzero numbers from std::rand; each flag's first call reseeds that one generator, which
 * all flags share.
 */
#include "seeded_rand.h"

#include <cstdlib>

#include "tev_time.h"

namespace tevrtp {

int SeededRand(std::once_flag& flag) {
  std::call_once(flag, [] {
    _time_t t = _time_t::now();
    std::srand(static_cast<unsigned int>(t.seconds()) | t.ntp_fraction());
  });
  int value;
  do {
    value = std::rand();
  } while (value == 0);
  return value;
}

}  // namespace tevrtp
