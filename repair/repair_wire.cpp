#include "repair_wire.h"

#include "rtp_fixed_header.h"
#include "wire_bytes.h"

namespace tevrtp {
namespace repair {

std::size_t RtpHeaderSize(const std::uint8_t* packet, std::size_t len) {
  const rtp::FixedHeader fields(ByteReader(packet, len));
  if (packet == nullptr || len < rtp::kFixedHeaderSize || fields.version() != 2) return 0;
  std::size_t header = fields.csrc_end();
  if (fields.extension()) {
    if (!InBounds(len, header, rtp::kExtensionHeaderSize)) return 0;
    header += rtp::kExtensionHeaderSize + 4 * static_cast<std::size_t>(fields.extension_words());
  }
  return header <= len ? header : 0;
}

bool ReadRtpFields(const std::uint8_t* packet, std::size_t len, RtpFields& out) {
  const std::size_t header = RtpHeaderSize(packet, len);
  if (header == 0) return false;
  const rtp::FixedHeader fields(ByteReader(packet, len));
  out.payload_type = fields.payload_type();
  out.marker = fields.marker();
  out.seq = fields.sequence_number();
  out.timestamp = fields.timestamp();
  out.ssrc = fields.ssrc();
  out.header = header;
  return true;
}

}  // namespace repair
}  // namespace tevrtp
