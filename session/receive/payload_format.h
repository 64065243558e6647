// What a stored media packet's payload is under the session's codec
// (RFC 6184 or RFC 7798), and the view of a fragmentation unit in either:
// the receive path's one place that reads payload headers.
#ifndef TEVRTP_SESSION_PAYLOAD_FORMAT_H
#define TEVRTP_SESSION_PAYLOAD_FORMAT_H

#include <cstddef>
#include <cstdint>

#include "h264_payload_headers.h"
#include "h265_payload_headers.h"
#include "packet_bytes.h"
#include "session_config.h"
#include "tev_rtp_packet.h"

namespace tevrtp {

enum class PayloadKind {
  kEmpty,        // shorter than the payload header
  kSingle,       // one NAL unit
  kAggregation,  // STAP-A or AP
  kFragment,     // FU-A or FU
  kRefused,      // a known structure this session does not read (PACI)
  kUnknown,
};

// The NAL unit header's size: the bytes every payload begins with.
inline std::size_t NalHeaderBytes(Codec codec) { return codec == Codec::kH265 ? h265::kNalHeaderSize : 1; }
// The FU bytes in front of every fragment.
inline std::size_t FuBytes(Codec codec) { return codec == Codec::kH265 ? h265::FuHeader::kSize : h264::FuAHeader::kSize; }

// *type: the payload header's type field, for the warning lines.
inline PayloadKind KindOf(Codec codec, CTevRtpPacket& packet, std::uint8_t* type) {
  const ByteReader payload = PayloadContent(packet);
  if (codec == Codec::kH265) {
    h265::NalHeader h;
    if (!h265::NalHeader::Read(payload, &h)) return PayloadKind::kEmpty;
    *type = h.type();
    if (*type <= h265::kLastUnitType) return PayloadKind::kSingle;
    if (*type == h265::kNalTypeAp) return PayloadKind::kAggregation;
    if (*type == h265::kNalTypeFu) return PayloadKind::kFragment;
    return *type == h265::kNalTypePaci ? PayloadKind::kRefused : PayloadKind::kUnknown;
  }
  std::uint8_t first = 0;
  if (!payload.U8(0, &first)) return PayloadKind::kEmpty;
  *type = h264::NalType(first);
  if (*type >= 1 && *type <= 23) return PayloadKind::kSingle;
  if (*type == h264::kNalTypeStapA) return PayloadKind::kAggregation;
  return *type == h264::kNalTypeFuA ? PayloadKind::kFragment : PayloadKind::kUnknown;
}

// A stored fragment's FU bytes read for either codec; not whole for a
// payload too short for them, which neither starts nor ends a unit and
// has no fragment.
struct FragmentView {
  bool whole = false;
  bool start = false;
  bool end = false;
  std::uint8_t unit_header[2] = {0, 0};  // the rebuilt header of the unit
  std::size_t unit_header_bytes = 1;
  ByteReader fragment{nullptr, 0};
};

inline FragmentView FragmentOf(Codec codec, CTevRtpPacket& packet) {
  const ByteReader payload = PayloadContent(packet);
  FragmentView v;
  if (codec == Codec::kH265) {
    const h265::FuHeader fu(payload);
    v.whole = fu.whole();
    v.start = fu.start();
    v.end = fu.end();
    v.unit_header[0] = fu.unit_header().b0;
    v.unit_header[1] = fu.unit_header().b1;
    v.unit_header_bytes = h265::kNalHeaderSize;
    v.fragment = fu.fragment();
    return v;
  }
  const h264::FuAHeader fu(payload);
  v.whole = fu.whole();
  v.start = fu.start();
  v.end = fu.end();
  v.unit_header[0] = fu.unit_header();
  v.fragment = fu.fragment();
  return v;
}

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_PAYLOAD_FORMAT_H
