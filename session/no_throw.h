// The session's exported calls catch every exception before it reaches the
// host; the error line they write then must not throw in turn, since the
// allocation that failed a moment ago may fail again while it is composed.
#ifndef TEVRTP_SESSION_NO_THROW_H
#define TEVRTP_SESSION_NO_THROW_H

namespace tevrtp {

template <class F>
void TraceNoThrow(F&& trace) noexcept {
  try {
    trace();
  } catch (...) {
  }
}

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_NO_THROW_H
