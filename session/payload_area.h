// The writable room behind a packet's header, for the payload and FEC
// writers of the send side. The packet classes do not grow their buffers,
// so every writer checks its whole output against this room first and
// refuses a packet that cannot hold it.
#ifndef TEVRTP_PAYLOAD_AREA_H
#define TEVRTP_PAYLOAD_AREA_H

#include <cstddef>
#include <cstdint>

#include "tev_rtp_packet.h"
#include "wire_bytes.h"

namespace tevrtp {

// Bytes the packet can take behind its current header: 0 when the header
// already fills or overruns the buffer.
inline std::int64_t PayloadRoom(CTevRtpPacket& packet) {
  const std::int64_t buffer = packet.get_buffer() != nullptr ? packet.get_buffer_size() : 0;
  const std::int64_t header = packet.get_header_size();
  if (header < 0 || header >= buffer) return 0;
  return buffer - header;
}

// A writer over exactly PayloadRoom(packet) bytes at the payload pointer.
inline ByteWriter PayloadWriter(CTevRtpPacket& packet) {
  const std::int64_t room = PayloadRoom(packet);
  if (room == 0) return ByteWriter(nullptr, 0);
  return ByteWriter(packet.get_payload_ptr(), static_cast<std::size_t>(room));
}

// A writer over the packet's whole buffer.
inline ByteWriter BufferWriter(CTevRtpPacket& packet) {
  return ByteWriter::FromInt(packet.get_buffer(), packet.get_buffer_size());
}

}  // namespace tevrtp

#endif  // TEVRTP_PAYLOAD_AREA_H
