// Whether a file is an Annex-B byte stream of the given codec at all. The splitter finds
// "NAL units" in any bytes (an MP4 file, a program), and a run over those
// gives a normal-looking report about nothing; the programs refuse such
// input instead, with the reason.
#ifndef TEVRTP_HOSTKIT_ANNEXB_CHECK_H
#define TEVRTP_HOSTKIT_ANNEXB_CHECK_H

#include <string>
#include <vector>

#include "annexb.h"
#include "video_codec.h"

namespace hostkit {

// Zero bytes a stream may carry before its first start code
// (leading_zero_8bits); anything else there is not a byte stream.
constexpr size_t kMaxLeadingZeros = 64;

// False with the reason when the stream does not open with a start code
// (after at most kMaxLeadingZeros zero bytes), or when one of its units has
// the forbidden bit set or a type that no byte stream of the codec carries
// (H.264: 0, 24 to 31; H.265: 48 to 63, which RFC 7798 takes for its
// payload structures). An H.265 unit must also hold its two header bytes
// with a temporal id plus 1 that is not 0, and the stream a VPS: what an
// H.264 stream read as H.265 fails at its first unit or two.
bool CheckAnnexBStream(const Bytes& file, const std::vector<Bytes>& nals, std::string& why,
                       VideoCodec codec = VideoCodec::kH264);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_ANNEXB_CHECK_H
