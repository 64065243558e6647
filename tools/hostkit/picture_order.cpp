#include "picture_order.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "bit_reader.h"
#include "h264_nal.h"
#include "input_stream.h"
#include "picture_order_h265.h"
#include "poc_tracker.h"

namespace hostkit {
namespace {

// What the slice header parser needs to find the POC bits. The log2 fields hold bit widths, with
// the 4 that the stream leaves out already added.
struct Sps {
  uint32_t log2_max_frame_num = 4;
  uint32_t poc_type = 0;
  uint32_t log2_max_poc_lsb = 4;
  bool frame_mbs_only = true;
  bool separate_colour_plane = false;
};

struct Pps {
  uint32_t sps_id = 0;
};

// SPSs of these profiles carry extra chroma and scaling fields; a wrong answer here would shift
// each field read after them.
bool HasChromaInfo(uint32_t profile) {
  static const uint32_t kProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  return std::find(std::begin(kProfiles), std::end(kProfiles), profile) != std::end(kProfiles);
}

// 7.3.2.1.1.1: the lists are read only to get past them.
bool SkipScalingList(BitReader& r, int size) {
  int32_t last = 8, next = 8;
  for (int j = 0; j < size; ++j) {
    // Once next is 0 the rest of the list repeats the last value and no more deltas are coded, so
    // reading on would eat the following fields. With last 8, a delta of -8 gives 0.
    if (next != 0) {
      int32_t delta = 0;
      if (!r.Se(delta)) return false;
      next = (last + delta + 256) % 256;
    }
    last = next == 0 ? last : next;
  }
  return true;
}

bool SkipChromaInfo(BitReader& r, Sps& sps) {
  uint32_t chroma = 0, depth = 0;
  bool flag = false;
  if (!r.Ue(chroma)) return false;
  if (chroma == 3 && !r.Bit(sps.separate_colour_plane)) return false;
  // Both bit depths land in depth and are dropped. The second flag overwrites the first and tells
  // whether scaling lists follow.
  if (!r.Ue(depth) || !r.Ue(depth) || !r.Bit(flag) || !r.Bit(flag)) return false;
  if (!flag) return true;
  // Six 4x4 lists come first, then two 8x8 lists, or six when chroma is 3 (4:4:4).
  for (int i = 0; i < (chroma == 3 ? 12 : 8); ++i) {
    bool present = false;
    if (!r.Bit(present)) return false;
    if (present && !SkipScalingList(r, i < 6 ? 16 : 64)) return false;
  }
  return true;
}

// 7.3.2.1.1, up to frame_mbs_only_flag.
bool ParseSps(const Bytes& nal, uint32_t& id, Sps& sps) {
  BitReader r(nal.data() + 1, nal.size() - 1);
  uint32_t profile = 0, v = 0;
  if (!r.Bits(8, profile) || !r.Skip(16) || !r.Ue(id) || id > 31) return false;
  if (HasChromaInfo(profile) && !SkipChromaInfo(r, sps)) return false;
  if (!r.Ue(v) || v > 12) return false;
  sps.log2_max_frame_num = v + 4;
  if (!r.Ue(sps.poc_type) || sps.poc_type > 2) return false;
  if (sps.poc_type == 0) {
    if (!r.Ue(v) || v > 12) return false;
    sps.log2_max_poc_lsb = v + 4;
  } else if (sps.poc_type == 1) {
    int32_t s = 0;
    bool flag = false;
    if (!r.Bit(flag) || !r.Se(s) || !r.Se(s) || !r.Ue(v) || v > 255) return false;
    for (uint32_t i = 0; i < v; ++i) {
      if (!r.Se(s)) return false;
    }
  }
  bool gaps = false;
  // The && chain reads the fields in stream order; v only takes up the reference frame count, the
  // width and the height on the way to the last flag.
  return r.Ue(v) && r.Bit(gaps) && r.Ue(v) && r.Ue(v) && r.Bit(sps.frame_mbs_only);
}

bool ParsePps(const Bytes& nal, uint32_t& id, Pps& pps) {
  BitReader r(nal.data() + 1, nal.size() - 1);
  return r.Ue(id) && id <= 255 && r.Ue(pps.sps_id) && pps.sps_id <= 31;
}

// 7.3.3 up to pic_order_cnt_lsb; false when the slice cannot give one.
bool SlicePocLsb(const Bytes& nal, const std::map<uint32_t, Sps>& spss, const std::map<uint32_t, Pps>& ppss,
                 uint32_t& lsb, uint32_t& max_lsb) {
  BitReader r(nal.data() + 1, nal.size() - 1);
  uint32_t v = 0, pps_id = 0;
  // The first macroblock and the slice type are passed over; the PPS id then leads to the SPS that
  // fixes the field widths below.
  if (!r.Ue(v) || !r.Ue(v) || !r.Ue(pps_id)) return false;
  auto pps = ppss.find(pps_id);
  if (pps == ppss.end()) return false;
  auto sps = spss.find(pps->second.sps_id);
  if (sps == spss.end() || sps->second.poc_type != 0) return false;
  const Sps& s = sps->second;
  if (s.separate_colour_plane && !r.Skip(2)) return false;
  if (!r.Skip(static_cast<int>(s.log2_max_frame_num))) return false;
  if (!s.frame_mbs_only) {
    bool field = false, bottom = false;
    // The bottom field flag is present only in field pictures.
    if (!r.Bit(field) || (field && !r.Bit(bottom))) return false;
  }
  // Only IDR slices carry an IDR picture id before the POC bits.
  if (NalTypeOf(nal) == kNalSliceIdr && !r.Ue(v)) return false;
  max_lsb = 1u << s.log2_max_poc_lsb;
  return r.Bits(static_cast<int>(s.log2_max_poc_lsb), lsb);
}

PictureOrder Identity(size_t n) {
  PictureOrder o;
  o.display.resize(n);
  std::iota(o.display.begin(), o.display.end(), 0u);
  return o;
}

// Sorts each run between IDR pictures by POC; the runs keep their order.
PictureOrder Rank(const std::vector<int64_t>& poc, const std::vector<bool>& idr) {
  PictureOrder o = Identity(poc.size());
  std::vector<size_t> run;
  auto flush = [&]() {
    std::vector<size_t> sorted = run;
    std::stable_sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) { return poc[a] < poc[b]; });
    // A run holds consecutive indices, so its sorted members fill exactly the positions from first
    // on and display stays a permutation. Counts 0, 6, 2, 4 give positions 0, 3, 1, 2.
    const uint32_t first = run.empty() ? 0 : static_cast<uint32_t>(run.front());
    for (size_t k = 0; k < sorted.size(); ++k) o.display[sorted[k]] = first + static_cast<uint32_t>(k);
    run.clear();
  };
  for (size_t i = 0; i < poc.size(); ++i) {
    if (idr[i]) flush();
    run.push_back(i);
  }
  flush();
  for (size_t i = 0; i < poc.size(); ++i) {
    // In that example units 2 and 3 are each sent one place after their display position, so the
    // depth is 1.
    if (i > o.display[i]) o.reorder_depth = std::max(o.reorder_depth, static_cast<uint32_t>(i - o.display[i]));
  }
  o.from_poc = true;
  return o;
}

}  // namespace

PictureOrder ComputePictureOrder(const std::vector<Bytes>& nals, const std::vector<AccessUnit>& units,
                                 VideoCodec codec) {
  if (codec == VideoCodec::kH265) {
    std::vector<int64_t> poc;
    std::vector<bool> run_start;
    return H265PictureOrderCounts(nals, units, poc, run_start) ? Rank(poc, run_start) : Identity(units.size());
  }
  std::map<uint32_t, Sps> spss;
  std::map<uint32_t, Pps> ppss;
  PocTracker tracker;
  std::vector<int64_t> poc;
  std::vector<bool> idr;
  for (const AccessUnit& au : units) {
    bool found = false;
    for (size_t i = au.first; i < au.first + au.count && i < nals.size(); ++i) {
      const Bytes& nal = nals[i];
      const int type = NalTypeOf(nal);
      uint32_t id = 0, lsb = 0, max_lsb = 0;
      Sps sps;
      Pps pps;
      if (type == kNalSps && ParseSps(nal, id, sps)) spss[id] = sps;
      if (type == kNalPps && ParsePps(nal, id, pps)) ppss[id] = pps;
      if (found || !IsVclNal(type)) continue;
      if (!SlicePocLsb(nal, spss, ppss, lsb, max_lsb)) return Identity(units.size());
      const bool is_idr = type == kNalSliceIdr;
      poc.push_back(tracker.Next(lsb, max_lsb, is_idr, (nal[0] & 0x60) != 0));
      idr.push_back(is_idr);
      found = true;
    }
    if (!found) return Identity(units.size());
  }
  return Rank(poc, idr);
}

uint32_t PresentationTimestamp(const PictureOrder& order, uint32_t base, size_t decode_index, double fps) {
  const size_t n = order.display.size();
  if (n == 0) return FrameTimestamp(base, decode_index, fps);
  const size_t pass = decode_index / n;
  // With positions 0, 3, 1, 2 and depth 1, decode index 5 is unit 1 of pass 1 and is shown in slot
  // 4 + 3 + 1 = 8.
  const size_t shown = pass * n + order.display[decode_index % n] + order.reorder_depth;
  return FrameTimestamp(base, shown, fps);
}

}  // namespace hostkit
