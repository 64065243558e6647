#include "session_snapshot.h"

#include <algorithm>

#include "captured_lines.h"

namespace differential_test {
namespace {

template <class Seqs>
std::string Join(const Seqs& list) {
  std::string s;
  for (unsigned short v : list) s += " " + std::to_string(v);
  return s;
}

}  // namespace

Snapshot Take(const CMMRTPSessionBase& s) {
  Snapshot snap;
  snap.counters = {s.FirstReceivedTime,
                   s.LastReceivedTime,
                   static_cast<unsigned int>(s.FirstPacketFlag),
                   s.ReceivedPacketNumber,
                   s.ReceivedPacketBytes,
                   s.ReceivedMediaPacketNumber,
                   s.ReceivedValidMediaPacketNumber,
                   s.ReceivedFECPacketNumber,
                   s.ReceivedValidFECPacketNumber,
                   s.RecoveredMediaPacketNumber,
                   s.DeliveredDataBytes};
  const tevrtp::ReceiveStore& store = s.receiveStore();
  snap.media = store.MediaNumbers();
  snap.fec = store.FecNumbers();
  snap.recovered = store.RecoveredNumbers();
  for (unsigned int ts : store.FrameTimestamps()) {
    const frame_info_t& f = *store.Frame(ts);
    snap.records.push_back("frame " + std::to_string(ts) + " created " + std::to_string(f.createTime) +
                           " media" + Join(f.mediaSeqList) + " fec" + Join(f.fecSeqList));
    for (const auto& unit : f.unitMap) {
      const unit_info_t& u = *unit.second;
      snap.records.push_back("unit " + std::to_string(unit.first) + " start " + std::to_string(u.startSeq) +
                             " count " + std::to_string(u.packetCount) + " delivered " +
                             std::to_string(u.delivered) + " complete " + std::to_string(u.complete));
    }
  }
  return snap;
}

void CopyingSink::LogTraceLines() {
  for (const tevrtp_test::CapturedLine& line : tevrtp_test::TakeTraceLines()) {
    log.push_back("trace " + std::to_string(line.level) + " " + line.text);
  }
}

int CopyingSink::OnRTPPacket(CTevRtpPacket* packet) {
  LogTraceLines();
  log.push_back("delivery " + std::to_string(got.size()));
  const int size = std::max(0, std::min(packet->get_packet_size(), packet->get_buffer_size()));
  got.push_back(Delivery{packet->get_packet_type(),
                         std::vector<std::uint8_t>(packet->get_buffer(), packet->get_buffer() + size)});
  return 0;
}

}  // namespace differential_test
