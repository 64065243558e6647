/*
 * Decides whether a file can be treated as an H.264 byte stream. The raw bytes must open with a
 * start code; then the units split from them are checked in order, and the first bad header ends
 * the check with its reason.
 */
#include "annexb_check.h"

#include "h264_nal.h"

namespace hostkit {
namespace {

bool OpensWithStartCode(const Bytes& file) {
  size_t zeros = 0;
  while (zeros < file.size() && file[zeros] == 0) ++zeros;
  // 00 00 01 ends the zeros: at least two of them, then the 1.
  return zeros >= 2 && zeros - 2 <= kMaxLeadingZeros && zeros < file.size() && file[zeros] == 1;
}

}  // namespace

bool CheckAnnexBStream(const Bytes& file, const std::vector<Bytes>& nals, std::string& why) {
  if (!OpensWithStartCode(file)) {
    why = "it does not open with a start code (00 00 01 within its first " + std::to_string(kMaxLeadingZeros + 3) +
          " bytes)";
    return false;
  }
  for (size_t i = 0; i < nals.size(); ++i) {
    const int type = NalTypeOf(nals[i]);
    // Byte 0 is read without a size check, so no unit may be empty; SplitAnnexB drops empty ones.
    if ((nals[i][0] & 0x80) != 0) {
      why = "NAL unit " + std::to_string(i + 1) + " has the forbidden bit set";
      return false;
    }
    if (type == 0 || type >= 24) {
      why = "NAL unit " + std::to_string(i + 1) + " has type " + std::to_string(type) +
            ", which no H.264 byte stream carries";
      return false;
    }
  }
  return true;
}

}  // namespace hostkit
