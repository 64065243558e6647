// A minimal host: builds an RTP packet in a packet object, prints its header
// fields, checks it with validate(), then feeds a damaged copy to validate()
// so that the library's warning line shows through the trace library.
#include <cstdio>
#include <cstring>

#include "tev_rtp_packet.h"

namespace {

void Print(const char* title, CTevRtpPacket& p) {
  std::printf("%s\n", title);
  std::printf("  version %u  marker %d  payload type %u  sequence %u\n", p.get_version(),
              p.get_marker_flag() ? 1 : 0, p.get_payload_type(), p.get_sequence_number());
  std::printf("  timestamp %u  ssrc 0x%08x  header %d bytes  payload %d bytes  packet %d bytes\n",
              p.get_timestamp(), p.get_sync_source(), p.get_header_size(), p.get_payload_size(),
              p.get_packet_size());
  std::printf("  bytes:");
  const unsigned char* b = p.get_buffer();
  for (int i = 0; i < p.get_packet_size() && i < 24; ++i) std::printf(" %02x", b[i]);
  std::printf("\n");
}

}  // namespace

int main() {
  CTevRtpPacket packet;  // 1248-byte buffer, version 2
  packet.set_payload_type(98);
  packet.set_marker_flag(true);
  packet.set_sequence_number(4711);
  packet.set_timestamp(90000);
  packet.set_sync_source(0x11223344);
  const unsigned char nal[] = {0x65, 0x88, 0x84, 0x00, 0x33};  // an IDR slice header
  std::memcpy(packet.get_payload_ptr(), nal, sizeof(nal));
  packet.set_payload_size(static_cast<int>(sizeof(nal)));
  packet.set_contrib_source(0, 0xCAFEBABE);  // grows the header, moves the payload
  Print("built packet:", packet);
  std::printf("  validate: %s\n", packet.validate() ? "valid" : "invalid");

  CTevRtpPacket received(packet.get_buffer(), packet.get_packet_size());
  received.get_buffer()[0] = 0x40;  // version 1: the check must refuse it
  Print("damaged copy:", received);
  bool ok = received.validate();
  std::printf("  validate: %s\n", ok ? "valid" : "invalid");
  return ok ? 1 : 0;
}
