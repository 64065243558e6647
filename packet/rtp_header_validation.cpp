// RTP header validity checks of RFC 3550 appendix A.1: version, payload type
// (RTCP SR..APP types 200-204 seen through the marker bit are 72-76),
// length against the header, and the padding count in the last byte.
#include "tev_rtp_packet.h"

#include "packet_bytes.h"
#include "trace_line.h"

namespace {

bool LooksLikeRtcp(unsigned int payload_type) { return payload_type >= 72 && payload_type <= 76; }

}  // namespace

bool CTevRtpPacket::validate() {
  if (get_version() != 2) {
    TEV_WARNING << "rtp_header_validation: v != 2";
    return false;
  }
  const unsigned int payload_type = get_payload_type();
  if (LooksLikeRtcp(payload_type)) {
    TEV_WARNING << "rtp_header_validation: payload-type invalid " << payload_type << " - seq "
                << get_sequence_number();
    if (get_marker_flag()) {
      TEV_WARNING << " (RTCP packet on RTP port?)";
    }
    return false;
  }
  const int header = get_header_size();
  if (m_packet_size < header) {
    TEV_WARNING << "rtp_header_validation: packet length is smaller than the header";
    return false;
  }
  if (get_pad_flag()) {
    // The pad count is the last payload byte (the last header byte for an
    // empty payload). When the sizes no longer agree with the header and
    // that byte lies outside the buffer, the padding cannot be inside the
    // packet either.
    const long long last = static_cast<long long>(header) + m_payload_size - 1;
    std::uint8_t pad = 0;
    const bool readable = last >= 0 && tevrtp::PacketReader(*this).U8(static_cast<std::size_t>(last), &pad);
    const int room = m_packet_size - header;
    if (!readable || static_cast<int>(pad) > room) {
      TEV_WARNING << "rtp_header_validation: padding greater than payload length";
      return false;
    }
    if (pad == 0) {
      TEV_WARNING << "rtp_header_validation: padding zero";
      return false;
    }
  }
  return true;
}
