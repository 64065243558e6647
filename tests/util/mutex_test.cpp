/*
 * Checks the lock and its guard by calling TryLock from a second thread, because an attempt by the
 * holding thread could succeed if the mutex were recursive.
 */
#include "tev_mutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(TevMutex, TryLockReportsBusyWhileAnotherThreadHoldsIt) {
  CTevMutex m;
  ASSERT_EQ(m.Lock(), 0);
  int result = 0;
  std::thread([&] { result = m.TryLock(); }).join();
  // The busy code has its top bit set and is negative as an int, hence the comparison as unsigned.
  EXPECT_EQ(static_cast<unsigned int>(result), 0x80000008u);
  EXPECT_EQ(m.Unlock(), 0);
  std::thread([&] {
    result = m.TryLock();
    if (result == 0) m.Unlock();
  }).join();
  EXPECT_EQ(result, 0);
}

TEST(TevMutex, GuardUnlocksOnceAndAtScopeEnd) {
  CTevMutex m;
  {
    CTevMutexGuardT<CTevMutex> guard(&m);
    int busy = 0;
    std::thread([&] { busy = m.TryLock(); }).join();
    EXPECT_NE(busy, 0);
    guard.Unlock();
    guard.Unlock();  // second call must not unlock again
  }
  // Starts at -1, so a 0 can only come from TryLock.
  int free_result = -1;
  std::thread([&] {
    free_result = m.TryLock();
    if (free_result == 0) m.Unlock();
  }).join();
  EXPECT_EQ(free_result, 0);
}

TEST(TevMutex, TraceMutexExistsAtLoad) {
  EXPECT_EQ(g_TraceMutex.TryLock(), 0);
  g_TraceMutex.Unlock();
}

}  // namespace
