#include "access_unit.h"

#include "h264_nal.h"

namespace hostkit {
namespace {

// first_mb_in_slice is the slice header's first ue(v); it is 0 exactly when
// its first bit is 1. The byte after the NAL header cannot be touched by
// emulation prevention, which needs two zero bytes in front.
bool StartsPicture(const Bytes& nal) { return nal.size() >= 2 && (nal[1] & 0x80) != 0; }

bool OpensNewUnit(int type) {
  return type == kNalAud || type == kNalSps || type == kNalPps || type == kNalSei ||
         (type >= 14 && type <= 18);
}

}  // namespace

std::vector<AccessUnit> GroupAccessUnits(const std::vector<Bytes>& nals) {
  std::vector<AccessUnit> units;
  bool seen_slice = false;  // the current unit already holds a slice
  for (size_t i = 0; i < nals.size(); ++i) {
    const int type = NalTypeOf(nals[i]);
    const bool vcl = IsVclNal(type);
    const bool delimiter = type == kNalAud && !units.empty() && units.back().count > 0;
    const bool after_slices = seen_slice && (OpensNewUnit(type) || (vcl && StartsPicture(nals[i])));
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
