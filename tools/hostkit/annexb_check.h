// Whether a file is an H.264 Annex-B byte stream at all. The splitter finds
// "NAL units" in any bytes (an MP4 file, a program), and a run over those
// gives a normal-looking report about nothing; the programs refuse such
// input instead, with the reason.
#ifndef TEVRTP_HOSTKIT_ANNEXB_CHECK_H
#define TEVRTP_HOSTKIT_ANNEXB_CHECK_H

#include <string>
#include <vector>

#include "annexb.h"

namespace hostkit {

// Zero bytes a stream may carry before its first start code
// (leading_zero_8bits); anything else there is not a byte stream.
constexpr size_t kMaxLeadingZeros = 64;

// False with the reason when the stream does not open with a start code
// (after at most kMaxLeadingZeros zero bytes), or when one of its units has
// the forbidden bit set or a type that no byte stream carries (0, 24 to 31).
bool CheckAnnexBStream(const Bytes& file, const std::vector<Bytes>& nals, std::string& why);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_ANNEXB_CHECK_H
