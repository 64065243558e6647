/*
 * Exports random32, which seeds through a flag of its own.
 */
#include "tev_random.h"

#include "seeded_rand.h"

namespace {
std::once_flag g_random32_seeded;
}  // namespace

unsigned int random32(void) {
  return static_cast<unsigned int>(tevrtp::SeededRand(g_random32_seeded));
}
