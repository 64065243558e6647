// Files of a test in the shared temporary directory. Several build trees
// (plain, sanitizers, other checkouts) may run their suites on one machine at
// the same time, so a fixed name would let one run overwrite, change the mode
// of or remove another run's file; the process id keeps each test's own.
#ifndef TEVRTP_TESTS_SCRATCH_PATH_H
#define TEVRTP_TESTS_SCRATCH_PATH_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace tevrtp_test {

inline std::string ScratchPath(const std::string& name) {
  return ::testing::TempDir() + "tevrtp_" + std::to_string(getpid()) + "_" + name;
}

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_SCRATCH_PATH_H
