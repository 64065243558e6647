// The C runtime generator, seeded once per flag from the wall clock.
// random32 and the session's random helper each own one flag, so each seeds
// the generator on its own first call, as the values they hand out expect.
#ifndef TEVRTP_SEEDED_RAND_H
#define TEVRTP_SEEDED_RAND_H

#include <mutex>

namespace tevrtp {

// On the first call for flag: srand(now's seconds | now's NTP fraction).
// Then rand() until it is nonzero. Safe when threads race on the first call.
int SeededRand(std::once_flag& flag);

}  // namespace tevrtp

#endif  // TEVRTP_SEEDED_RAND_H
