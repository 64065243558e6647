// Two sessions fed the same arrivals, one indexed and one on the plain
// reference walks; after every call the results, the trace lines and
// deliveries in their order, and the snapshots of both must be the same.
#ifndef TEVRTP_TESTS_SESSION_DIFFERENTIAL_SIDE_BY_SIDE_H
#define TEVRTP_TESTS_SESSION_DIFFERENTIAL_SIDE_BY_SIDE_H

#include <gtest/gtest.h>

#include <vector>

#include "svc_session.h"
#include "random_streams.h"
#include "reference_switch.h"
#include "session_snapshot.h"
#include "captured_lines.h"

namespace differential_test {

class SideBySide {
 public:
  SideBySide() : indexed_(&indexedSink_, 0x77), reference_(&referenceSink_, 0x77) {
    ReceiveReferenceSwitch::UseReferenceWalks(reference_);
  }

  // Runs one arrival through both; a failure names the arrival.
  void Feed(const Arrival& a, std::size_t index) {
    SCOPED_TRACE(::testing::Message() << "arrival " << index);
    if (a.forceHandover) Same([&](CMMRTPSession4SVC& s) { return s.ForceHandoverFrame(a.handoverTs); });
    Bytes copy = a.datagram;
    Same([&](CMMRTPSession4SVC& s) {
      return s.InputReceivedData(copy.data(), static_cast<int>(copy.size()), a.time);
    });
  }

  CMMRTPSession4SVC& indexed() { return indexed_; }

 private:
  template <class Call>
  void Same(Call call) {
    tevrtp_test::ClearTraceLines();
    const int indexedResult = call(indexed_);
    indexedSink_.LogTraceLines();
    const int referenceResult = call(reference_);
    referenceSink_.LogTraceLines();
    ASSERT_EQ(indexedResult, referenceResult);
    ASSERT_EQ(indexedSink_.log, referenceSink_.log);
    ASSERT_TRUE(indexedSink_.got == referenceSink_.got);
    ASSERT_TRUE(Take(indexed_) == Take(reference_));
  }

  CopyingSink indexedSink_;
  CopyingSink referenceSink_;
  CMMRTPSession4SVC indexed_;
  CMMRTPSession4SVC reference_;
};

}  // namespace differential_test

#endif  // TEVRTP_TESTS_SESSION_DIFFERENTIAL_SIDE_BY_SIDE_H
