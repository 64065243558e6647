// Where the receive path's indexed answers come from, made replaceable: a
// test installs walks over the stores (the oracle the indexes are held
// against) and runs a session on them beside an indexed one. The library
// itself ships none; a session without any answers from its indexes.
#ifndef TEVRTP_SESSION_RECEIVE_WALKS_H
#define TEVRTP_SESSION_RECEIVE_WALKS_H

class CMMRTPSessionBase;

namespace tevrtp {

class ReceiveWalks {
 public:
  virtual ~ReceiveWalks() = default;
  // findUnitStartSeq and findUnitEndSeq of the session that factory makes.
  virtual int UnitStart(CMMRTPSessionBase& session, unsigned short seq, unsigned short* start) = 0;
  virtual int UnitEnd(CMMRTPSessionBase& session, unsigned short seq, unsigned short* end) = 0;
  // One recovery attempt with every kept FEC packet, ascending.
  virtual void RetryKeptFec(CMMRTPSessionBase& session) = 0;
  // Drops every frame older than the frame window.
  virtual void ExpireFrames(CMMRTPSessionBase& session) = 0;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_RECEIVE_WALKS_H
