// The host flow of the README as a complete program: one 3000-byte NAL unit
// goes out as three FU-A packets with one XOR parity packet, the middle
// packet is lost on the way, the receiving session rebuilds it from the
// parity packet and hands the whole unit back behind a start code.
//
// Build it against an installed tevrtp (see examples/CMakeLists.txt) and
// run it with libdozevuvi from lib/tevrtp copied beside it to see the
// library's trace lines.
#include <tevrtp/rtp_fec_packet.h>
#include <tevrtp/tev_rtp_session.h>

#include <cstdio>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The datagrams as they would go out; the host sends them itself.
std::vector<Bytes> network;
void send(const unsigned char* data, int length) { network.emplace_back(data, data + length); }

std::vector<Bytes> received;
void consume(const unsigned char* data, int length, bool whole) {
  if (whole) received.emplace_back(data, data + length);
}

// [host-flow]
// Receives whole NAL units (behind 00 00 00 01) or, after a handover,
// incomplete ones. The packet belongs to the session: copy what you need.
class Sink : public ITevRTPSessionSink {
 public:
  int OnRTPPacket(CTevRtpPacket* p) override {
    bool whole = p->get_packet_type() == packet_type_complete;
    consume(p->get_payload_ptr(), p->get_payload_size(), whole);
    return 0;
  }
};

bool RoundTrip(unsigned char* nal, int nal_len) {
  Sink sink;
  ITevRTPSession* tx = nullptr;
  ITevRTPSession* rx = nullptr;
  CreateTevRTPSession(&tx, nullptr, 0x1234, 2);  // RTP version 2 only
  CreateTevRTPSession(&rx, &sink, 0x5678, 2);
  if (tx == nullptr || rx == nullptr) return false;

  // Sending: the unit as three FU-A packets, plus one XOR parity packet
  // over them (mask bits select packets of the array).
  CTevRtpPacket media[3];     // 1248-byte buffers each
  CRTPFECPacket fec(1248 + 24);
  if (tx->CreateFuaPackets(90000, nal_len, nal, 3, media) != 0) return false;
  if (tx->CreateXorFecPackets(media, 3, 0x7, &fec) != 0) return false;
  for (auto& p : media) send(p.get_buffer(), p.get_packet_size());
  send(fec.get_buffer(), fec.get_packet_size());

  // Receiving: every datagram with its arrival time in milliseconds; the
  // second one is lost. A frame that is late is handed over as far as it
  // came.
  unsigned int now_ms = 1000;
  for (size_t i = 0; i < network.size(); ++i) {
    if (i == 1) continue;
    Bytes& datagram = network[i];
    rx->InputReceivedData(datagram.data(), static_cast<int>(datagram.size()), now_ms++);
  }
  rx->ForceHandoverFrame(90000);

  DestroyTevRTPSession(tx);
  DestroyTevRTPSession(rx);
  return true;
}
// [host-flow]

}  // namespace

int main() {
  Bytes nal(3000);
  nal[0] = 0x65;  // an IDR slice
  for (size_t i = 1; i < nal.size(); ++i) nal[i] = static_cast<unsigned char>(i * 7);
  if (!RoundTrip(nal.data(), static_cast<int>(nal.size()))) {
    std::puts("fec_roundtrip: the library refused a call");
    return 1;
  }
  Bytes expected = {0, 0, 0, 1};
  expected.insert(expected.end(), nal.begin(), nal.end());
  if (received.size() != 1 || received[0] != expected) {
    std::printf("fec_roundtrip: %zu units came back, not the one sent\n", received.size());
    return 1;
  }
  std::printf("fec_roundtrip: sent 3 media + 1 FEC packets, lost 1, got the %d-byte unit back whole\n",
              static_cast<int>(nal.size()));
  return 0;
}
