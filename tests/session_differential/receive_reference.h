// The plain unit walks, FEC re-scan and expiry pass, which step through
// the stores one packet or frame at a time: the oracle for every
// answer the receive path's indexes give.
#ifndef TEVRTP_TESTS_SESSION_DIFFERENTIAL_RECEIVE_REFERENCE_H
#define TEVRTP_TESTS_SESSION_DIFFERENTIAL_RECEIVE_REFERENCE_H

#include "session_base.h"
#include "receive_walks.h"

namespace differential_test {

// Back from seq over stored packets to the first that starts a unit; 0 at
// a gap or at a packet that ends another unit.
int WalkUnitStartSeq(CMMRTPSessionBase& session, unsigned short seq, unsigned short* start);
// Forward from seq to the first stored packet that ends a unit; 0 at a
// gap, *end then holding the last packet before it.
int WalkUnitEndSeq(CMMRTPSessionBase& session, unsigned short seq, unsigned short* end);

class ReferenceWalks : public tevrtp::ReceiveWalks {
 public:
  int UnitStart(CMMRTPSessionBase& session, unsigned short seq, unsigned short* start) override {
    return WalkUnitStartSeq(session, seq, start);
  }
  int UnitEnd(CMMRTPSessionBase& session, unsigned short seq, unsigned short* end) override {
    return WalkUnitEndSeq(session, seq, end);
  }
  // Every kept FEC packet tried after each stored media packet.
  void RetryKeptFec(CMMRTPSessionBase& session) override;
  // Every frame visited at each pass.
  void ExpireFrames(CMMRTPSessionBase& session) override;
};

}  // namespace differential_test

#endif  // TEVRTP_TESTS_SESSION_DIFFERENTIAL_RECEIVE_REFERENCE_H
