#include "stream_end.h"

#include "bit_reader.h"

namespace hostkit {
namespace {

size_t SliceCount(const std::vector<Bytes>& nals, const AccessUnit& au, VideoCodec codec) {
  size_t n = 0;
  for (size_t i = au.first; i < au.first + au.count && i < nals.size(); ++i) {
    n += IsVclNal(codec, NalTypeOf(codec, nals[i])) ? 1 : 0;
  }
  return n;
}

// H.264 7.3.3: first_mb_in_slice, slice_type and pic_parameter_set_id open
// every slice header. H.265 7.3.6.1: first_slice_segment_in_pic_flag,
// no_output_of_prior_pics_flag in an IRAP picture, and
// slice_pic_parameter_set_id.
bool HeaderOpens(const Bytes& slice, VideoCodec codec) {
  const size_t header = NalHeaderSize(codec);
  if (slice.size() <= header) return false;
  BitReader r(slice.data() + header, slice.size() - header);
  uint32_t v = 0;
  if (codec == VideoCodec::kH264) return r.Ue(v) && r.Ue(v) && r.Ue(v);
  bool flag = false;
  const bool irap = IsRandomAccessSlice(codec, NalTypeOf(codec, slice));
  return r.Bit(flag) && (!irap || r.Bit(flag)) && r.Ue(v);
}

}  // namespace

std::string DescribeCutEnd(const std::vector<Bytes>& nals, const std::vector<AccessUnit>& units, VideoCodec codec) {
  if (nals.empty() || units.empty()) return "";
  const Bytes& last = nals.back();
  if (IsVclNal(codec, NalTypeOf(codec, last)) && !HeaderOpens(last, codec)) {
    return "the input ends inside the header of its last slice (" + std::to_string(last.size()) +
           " bytes): the file looks cut";
  }
  // Two whole pictures before the last one at least, all of one layout.
  if (units.size() < 3) return "";
  const size_t layout = SliceCount(nals, units[0], codec);
  for (size_t i = 1; i + 1 < units.size(); ++i) {
    if (SliceCount(nals, units[i], codec) != layout) return "";
  }
  const size_t got = SliceCount(nals, units.back(), codec);
  if (got == 0 || got >= layout) return "";
  return "the input ends inside its last picture: access unit " + std::to_string(units.size() - 1) + " has " +
         std::to_string(got) + " of the " + std::to_string(layout) +
         " slices every picture before it has, so the file looks cut in the middle of a slice";
}

}  // namespace hostkit
