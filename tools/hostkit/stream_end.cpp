#include "stream_end.h"

#include "bit_reader.h"
#include "h264_nal.h"

namespace hostkit {
namespace {

size_t SliceCount(const std::vector<Bytes>& nals, const AccessUnit& au) {
  size_t n = 0;
  for (size_t i = au.first; i < au.first + au.count && i < nals.size(); ++i) n += IsVclNal(NalTypeOf(nals[i])) ? 1 : 0;
  return n;
}

// 7.3.3: first_mb_in_slice, slice_type and pic_parameter_set_id open every
// slice header.
bool HeaderOpens(const Bytes& slice) {
  if (slice.size() < 2) return false;
  BitReader r(slice.data() + 1, slice.size() - 1);
  uint32_t v = 0;
  return r.Ue(v) && r.Ue(v) && r.Ue(v);
}

}  // namespace

std::string DescribeCutEnd(const std::vector<Bytes>& nals, const std::vector<AccessUnit>& units) {
  if (nals.empty() || units.empty()) return "";
  const Bytes& last = nals.back();
  if (IsVclNal(NalTypeOf(last)) && !HeaderOpens(last)) {
    return "the input ends inside the header of its last slice (" + std::to_string(last.size()) +
           " bytes): the file looks cut";
  }
  // Two whole pictures before the last one at least, all of one layout.
  if (units.size() < 3) return "";
  const size_t layout = SliceCount(nals, units[0]);
  for (size_t i = 1; i + 1 < units.size(); ++i) {
    if (SliceCount(nals, units[i]) != layout) return "";
  }
  const size_t got = SliceCount(nals, units.back());
  if (got == 0 || got >= layout) return "";
  return "the input ends inside its last picture: access unit " + std::to_string(units.size() - 1) + " has " +
         std::to_string(got) + " of the " + std::to_string(layout) +
         " slices every picture before it has, so the file looks cut in the middle of a slice";
}

}  // namespace hostkit
