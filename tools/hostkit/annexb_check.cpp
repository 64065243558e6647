#include "annexb_check.h"

#include <algorithm>

#include "h264_nal.h"

namespace hostkit {
namespace {

bool OpensWithStartCode(const Bytes& file) {
  size_t zeros = 0;
  while (zeros < file.size() && file[zeros] == 0) ++zeros;
  // 00 00 01 ends the zeros: at least two of them, then the 1.
  return zeros >= 2 && zeros - 2 <= kMaxLeadingZeros && zeros < file.size() && file[zeros] == 1;
}

std::string UnitName(size_t i) { return "NAL unit " + std::to_string(i + 1); }

bool CheckH264Units(const std::vector<Bytes>& nals, std::string& why) {
  for (size_t i = 0; i < nals.size(); ++i) {
    const int type = NalTypeOf(nals[i]);
    if ((nals[i][0] & 0x80) != 0) {
      why = UnitName(i) + " has the forbidden bit set";
      return false;
    }
    if (type == 0 || type >= 24) {
      why = UnitName(i) + " has type " + std::to_string(type) + ", which no H.264 byte stream carries";
      return false;
    }
  }
  return true;
}

bool CheckH265Units(const std::vector<Bytes>& nals, std::string& why) {
  for (size_t i = 0; i < nals.size(); ++i) {
    const Bytes& nal = nals[i];
    if (nal.size() < NalHeaderSize(VideoCodec::kH265)) {
      why = UnitName(i) + " is " + std::to_string(nal.size()) + " byte long, shorter than the two-byte H.265 header";
      return false;
    }
    const int type = NalTypeOf(VideoCodec::kH265, nal);
    if ((nal[0] & 0x80) != 0) {
      why = UnitName(i) + " has the forbidden bit set";
      return false;
    }
    if (type >= kH265FirstUnspecified) {
      why = UnitName(i) + " has type " + std::to_string(type) + ", which no H.265 byte stream carries";
      return false;
    }
    if ((nal[1] & 0x07) == 0) {
      why = UnitName(i) + " has a temporal id plus 1 of 0, which no H.265 header has";
      return false;
    }
  }
  const bool has_vps = std::any_of(nals.begin(), nals.end(),
                                   [](const Bytes& n) { return NalTypeOf(VideoCodec::kH265, n) == kH265Vps; });
  if (!has_vps) why = "it holds no video parameter set (VPS), which an H.265 stream carries before its first picture";
  return has_vps;
}

}  // namespace

bool CheckAnnexBStream(const Bytes& file, const std::vector<Bytes>& nals, std::string& why, VideoCodec codec) {
  if (!OpensWithStartCode(file)) {
    why = "it does not open with a start code (00 00 01 within its first " + std::to_string(kMaxLeadingZeros + 3) +
          " bytes)";
    return false;
  }
  return codec == VideoCodec::kH265 ? CheckH265Units(nals, why) : CheckH264Units(nals, why);
}

}  // namespace hostkit
