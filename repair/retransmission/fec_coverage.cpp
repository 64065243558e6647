#include "fec_coverage.h"

#include "repair_wire.h"
#include "rs_fec_header.h"
#include "rtp_fixed_header.h"
#include "wire_bytes.h"
#include "xor_fec_header.h"

namespace tevrtp {
namespace repair {
namespace {

// The XOR mask names packets SN base + i; the sender selects a run from the
// base, so the highest of those bits bounds the group.
int XorCount(const rtp::XorFecHeader& fec) {
  for (int i = rtp::kXorMaskBits - 1; i >= 0; --i) {
    if (fec.protects(i)) return i + 1;
  }
  return 0;
}

bool ReadRsCoverage(const std::uint8_t* data, std::size_t len, FecCoverage& out) {
  // The RS header sits after the RTP header, which the sender keeps plain.
  const std::size_t header = RtpHeaderSize(data, len);
  if (header == 0) return false;
  const rtp::RsFecHeader fec = rtp::RsFecHeader::At(ByteReader(data, len).From(header));
  if (!fec.whole()) return false;
  const FecCoverage c{fec.sn_base(), fec.source_count(), fec.parity_count()};
  if (c.count <= 0 || c.parity <= 0) return false;
  out = c;
  return true;
}

bool ReadXorCoverage(const std::uint8_t* data, std::size_t len, FecCoverage& out) {
  const rtp::XorFecHeader fec = rtp::XorFecHeader::In(ByteReader(data, len));
  if (!fec.whole()) return false;
  const FecCoverage c{fec.sn_base(), XorCount(fec), 1};
  if (c.count <= 0) return false;
  out = c;
  return true;
}

}  // namespace

bool ReadFecCoverage(const std::uint8_t* data, std::size_t len, FecCoverage& out) {
  if (data == nullptr || len < rtp::kFixedHeaderSize) return false;
  const unsigned pt = rtp::FixedHeader(ByteReader(data, len)).payload_type();
  if (pt == kRsPayloadType) return ReadRsCoverage(data, len, out);
  if (pt == kXorPayloadType) return ReadXorCoverage(data, len, out);
  return false;
}

}  // namespace repair
}  // namespace tevrtp
