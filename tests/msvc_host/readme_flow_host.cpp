// The README's host flow, built as an MSVC host: one 3000-byte NAL unit as
// three FU-A packets plus an XOR parity packet, the middle packet lost, and
// the unit rebuilt and delivered whole to the host's own sink.
#include "host_check.h"
#include <tevrtp/rtp_fec_packet.h>
#include <tevrtp/tev_rtp_session.h>

namespace {

// Run before main by the program's initializers (a volatile read cannot be
// folded into a constant): the entry point must run them.
volatile int one = 1;
const int kStaticsRan = one;

unsigned char nal[3000];
host::RecordingSink sink;

void SendLoseRepairDeliver() {
  HOST_CHECK(kStaticsRan == 1);
  nal[0] = 0x65;  // IDR slice, NRI 3
  for (int i = 1; i < 3000; ++i) nal[i] = static_cast<unsigned char>(i * 13 + 7);

  ITevRTPSession* tx = nullptr;
  ITevRTPSession* rx = nullptr;
  CreateTevRTPSession(&tx, nullptr, 0x1234, 2);
  CreateTevRTPSession(&rx, &sink, 0x5678, 2);
  HOST_CHECK(tx != nullptr && rx != nullptr);
  if (tx == nullptr || rx == nullptr) return;

  CTevRtpPacket media[3];
  CRTPFECPacket fec(1248 + 24);
  HOST_CHECK(tx->CreateFuaPackets(90000, 3000, nal, 3, media) == 0);
  HOST_CHECK(tx->CreateXorFecPackets(media, 3, 0x7, &fec) == 0);
  HOST_CHECK(fec.get_payload_type() == 110);
  HOST_CHECK(fec.get_fec_sequence_number_base() == media[0].get_sequence_number());
  HOST_CHECK(fec.get_fec_mask() == 0xE00000u);

  HOST_CHECK(rx->InputReceivedData(media[0].get_buffer(), media[0].get_packet_size(), 1000) == 0);
  HOST_CHECK(rx->InputReceivedData(media[2].get_buffer(), media[2].get_packet_size(), 1001) == 0);
  HOST_CHECK(sink.calls == 0);
  HOST_CHECK(rx->InputReceivedData(fec.get_buffer(), fec.get_packet_size(), 1002) == 0);

  HOST_CHECK(sink.calls == 1);
  HOST_CHECK(sink.whole);
  HOST_CHECK(sink.size == 4 + 3000);
  static const unsigned char kStartCode[4] = {0, 0, 0, 1};
  HOST_CHECK(memcmp(sink.bytes, kStartCode, 4) == 0);
  HOST_CHECK(memcmp(sink.bytes + 4, nal, 3000) == 0);
  // Everything of the frame was delivered: nothing is left to hand over.
  HOST_CHECK(rx->ForceHandoverFrame(90000) == 1);

  DestroyTevRTPSession(tx);
  DestroyTevRTPSession(rx);
}

}  // namespace

int main() {
  host::Run("README flow: FU-A, XOR FEC, a loss repaired, the unit delivered to the host's sink",
            SendLoseRepairDeliver);
  return host::Finish();
}
