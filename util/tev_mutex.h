// The trace mutex and its scoped guard. The only lock of the library:
// it serialises the creation of the process-wide trace object.
#ifndef TEVRTP_TEV_MUTEX_H
#define TEVRTP_TEV_MUTEX_H

#include "platform.h"

class CTevMutex {
 public:
  CTevMutex() = default;
  virtual ~CTevMutex() = default;
  CTevMutex(const CTevMutex&) = delete;
  CTevMutex& operator=(const CTevMutex&) = delete;

  // Enter / leave; both return 0.
  int Lock() {
    lock_.Lock();
    return 0;
  }
  int Unlock() {
    lock_.Unlock();
    return 0;
  }
  // 0 when entered, 0x80000008 when another thread holds the mutex.
  int TryLock() { return lock_.TryLock(); }

 private:
  tevrtp::platform::Mutex lock_;
};

template <class MutexT>
class CTevMutexGuardT {
 public:
  explicit CTevMutexGuardT(MutexT* mutex) : mutex_(mutex), locked_(false) {
    if (mutex_ != nullptr) locked_ = (mutex_->Lock() == 0);
  }
  virtual ~CTevMutexGuardT() { Unlock(); }
  CTevMutexGuardT(const CTevMutexGuardT&) = delete;
  CTevMutexGuardT& operator=(const CTevMutexGuardT&) = delete;

  void Unlock() {
    if (locked_) {
      locked_ = false;
      mutex_->Unlock();
    }
  }

 private:
  MutexT* mutex_;
  bool locked_;
};

// Constructed when the library is loaded, destroyed when it is unloaded.
extern CTevMutex g_TraceMutex;

#endif  // TEVRTP_TEV_MUTEX_H
