// Everything of a session that the host or a test can observe after a call:
// counters, the keys of the stores, every frame and unit record; and a sink
// that keeps a copy of every delivered packet.
#ifndef TEVRTP_TESTS_SESSION_DIFFERENTIAL_SESSION_SNAPSHOT_H
#define TEVRTP_TESTS_SESSION_DIFFERENTIAL_SESSION_SNAPSHOT_H

#include <cstdint>
#include <string>
#include <vector>

#include "session_base.h"

namespace differential_test {

struct Snapshot {
  std::vector<unsigned int> counters;
  std::vector<unsigned short> media;
  std::vector<unsigned short> fec;
  std::vector<unsigned short> recovered;
  // One line per frame and per unit, in map order.
  std::vector<std::string> records;
  bool operator==(const Snapshot& o) const {
    return counters == o.counters && media == o.media && fec == o.fec && recovered == o.recovered &&
           records == o.records;
  }
};

Snapshot Take(const CMMRTPSessionBase& session);

struct Delivery {
  int type;
  std::vector<std::uint8_t> bytes;  // the packet's bytes, header and payload
  bool operator==(const Delivery& o) const { return type == o.type && bytes == o.bytes; }
};

// Keeps every delivery and, in one log, the trace lines written before
// each delivery followed by the delivery itself, so that two sessions can
// be held to the same interleaving of lines and deliveries.
class CopyingSink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* packet) override;
  // Moves the trace lines written since the last call into the log.
  void LogTraceLines();
  std::vector<Delivery> got;
  std::vector<std::string> log;
};

}  // namespace differential_test

#endif  // TEVRTP_TESTS_SESSION_DIFFERENTIAL_SESSION_SNAPSHOT_H
