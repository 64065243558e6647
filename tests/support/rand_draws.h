// The draws the session takes from the C runtime generator, read ahead by
// a test that reseeds it, so that the numbers a new session picks can be
// told apart from a generator it seeded again.
#ifndef TEVRTP_TESTS_RAND_DRAWS_H
#define TEVRTP_TESTS_RAND_DRAWS_H

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace tevrtp_test {

// The next count nonzero values of the C runtime generator.
inline std::vector<int> NextDraws(int count) {
  std::vector<int> v(static_cast<std::size_t>(count));
  for (int& x : v) {
    do {
      x = std::rand();
    } while (x == 0);
  }
  return v;
}

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_RAND_DRAWS_H
