#include "access_unit.h"

#include "h264_nal.h"

namespace hostkit {
namespace {

// first_mb_in_slice (H.264) is the slice header's first ue(v); it is 0
// exactly when its first bit is 1. first_slice_segment_in_pic_flag (H.265)
// is the first bit itself. The byte after the NAL header cannot be touched
// by emulation prevention, which needs two zero bytes in front.
bool StartsPicture(VideoCodec codec, const Bytes& nal) {
  const size_t header = NalHeaderSize(codec);
  return nal.size() > header && (nal[header] & 0x80) != 0;
}

bool OpensNewUnit(VideoCodec codec, int type) {
  if (codec == VideoCodec::kH265) {
    return (type >= kH265Vps && type <= kH265Aud) || type == kH265PrefixSei || (type >= 41 && type <= 44) ||
           (type >= 48 && type <= 55);
  }
  return type == kNalAud || type == kNalSps || type == kNalPps || type == kNalSei || (type >= 14 && type <= 18);
}

bool IsDelimiter(VideoCodec codec, int type) {
  return type == (codec == VideoCodec::kH265 ? static_cast<int>(kH265Aud) : static_cast<int>(kNalAud));
}

}  // namespace

std::vector<AccessUnit> GroupAccessUnits(const std::vector<Bytes>& nals, VideoCodec codec) {
  std::vector<AccessUnit> units;
  bool seen_slice = false;  // the current unit already holds a slice
  for (size_t i = 0; i < nals.size(); ++i) {
    const int type = NalTypeOf(codec, nals[i]);
    const bool vcl = IsVclNal(codec, type);
    // Units of higher H.265 layers belong to the access unit of their
    // layer-0 picture.
    const bool base = NalLayerOf(codec, nals[i]) == 0;
    const bool delimiter = base && IsDelimiter(codec, type) && !units.empty() && units.back().count > 0;
    const bool after_slices =
        base && seen_slice && (OpensNewUnit(codec, type) || (vcl && StartsPicture(codec, nals[i])));
    if (units.empty() || delimiter || after_slices) {
      units.push_back(AccessUnit{i, 0});
      seen_slice = false;
    }
    units.back().count += 1;
    if (vcl) seen_slice = true;
  }
  return units;
}

}  // namespace hostkit
