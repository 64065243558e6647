// The one output packet of a session, which carries every delivery to the sink.
#ifndef TEVRTP_SESSION_OUTPUT_PACKET_H
#define TEVRTP_SESSION_OUTPUT_PACKET_H

#include <cstddef>
#include <memory>
#include <new>

#include "packet_bytes.h"
#include "tev_rtp_packet.h"

namespace tevrtp {

// The packet that carries byte-stream output to the sink. One object serves
// every delivery of a session (the sink only borrows it for the call), so a
// delivery goes to the heap only when it needs more room than any before;
// after a delivery far larger than the usual ones the room shrinks again.
class OutputPacket {
 public:
  // The packet with room for header + payloadRoom bytes, holding a copy of
  // stored's header, so it carries the same sequence number, timestamp,
  // marker and source; payload size 0, packet type partial. Its buffer is
  // null when memory ran out.
  CTevRtpPacket* For(CTevRtpPacket& stored, int payloadRoom) {
    const ByteReader bytes = PacketContent(stored);
    const int header = stored.get_header_size();
    const int size = header + (payloadRoom > 0 ? payloadRoom : 0);
    const int have = packet_ ? packet_->get_buffer_size() : -1;
    const bool shrink = have > kKeptRoom && size < have / 4;
    if (have < size || shrink) {
      // A room given back keeps kKeptRoom, so the deliveries between two
      // large ones do not grow it step by step again.
      packet_.reset(new CTevRtpPacket(shrink && size < kKeptRoom ? kKeptRoom : size));
      // The packet heap of the Windows build gives null where the global
      // one throws; the callers' guards expect the throw.
      if (packet_ == nullptr) throw std::bad_alloc();
    }
    if (header > 0 && bytes.Has(0, static_cast<std::size_t>(header))) {
      PacketWriter(*packet_).Copy(0, bytes.data(), static_cast<std::size_t>(header));
    }
    packet_->set_payload_size(0);
    packet_->set_packet_type(packet_type_partial);
    return packet_.get();
  }

 private:
  // Room that is kept whatever the next delivery needs: a dozen datagrams.
  // Beyond it the room follows the deliveries, so a server's sessions do
  // not each hold their largest picture (an IDR picture of a 2 Mbit/s
  // stream is 40 KB) between the pictures that need it.
  static constexpr int kKeptRoom = 16 << 10;
  std::unique_ptr<CTevRtpPacket> packet_;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_OUTPUT_PACKET_H
