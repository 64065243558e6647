#include "picture_order_h265.h"

#include <map>

#include "bit_reader.h"
#include "poc_tracker.h"
#include "video_codec.h"

namespace hostkit {
namespace {

struct Sps {
  uint32_t log2_max_poc_lsb = 4;
  bool separate_colour_plane = false;
};

struct Pps {
  uint32_t sps_id = 0;
  bool output_flag_present = false;
  uint32_t extra_slice_header_bits = 0;
};

// The payload after the two-byte NAL unit header.
BitReader Payload(const Bytes& nal) { return BitReader(nal.data() + 2, nal.size() - 2); }

// 7.3.3: the general profile, tier and level take 96 bits; each sub-layer
// may add 88 bits of profile and 8 of level, behind two flags apiece.
bool SkipProfileTierLevel(BitReader& r, uint32_t max_sub_layers_minus1) {
  if (!r.Skip(96)) return false;
  bool profile[8] = {}, level[8] = {};
  for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    if (!r.Bit(profile[i]) || !r.Bit(level[i])) return false;
  }
  if (max_sub_layers_minus1 > 0 && !r.Skip(static_cast<int>(2 * (8 - max_sub_layers_minus1)))) return false;
  for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    if ((profile[i] && !r.Skip(88)) || (level[i] && !r.Skip(8))) return false;
  }
  return true;
}

// 7.3.2.2.1 up to log2_max_pic_order_cnt_lsb_minus4.
bool ParseSps(const Bytes& nal, uint32_t& id, Sps& sps) {
  BitReader r = Payload(nal);
  uint32_t v = 0, sub_layers = 0, chroma = 0;
  bool flag = false;
  if (!r.Bits(4, v) || !r.Bits(3, sub_layers) || sub_layers > 6 || !r.Bit(flag)) return false;
  if (!SkipProfileTierLevel(r, sub_layers) || !r.Ue(id) || id > 15 || !r.Ue(chroma) || chroma > 3) return false;
  if (chroma == 3 && !r.Bit(sps.separate_colour_plane)) return false;
  if (!r.Ue(v) || !r.Ue(v) || !r.Bit(flag)) return false;
  for (int i = 0; flag && i < 4; ++i) {
    if (!r.Ue(v)) return false;
  }
  if (!r.Ue(v) || !r.Ue(v) || !r.Ue(v) || v > 12) return false;
  sps.log2_max_poc_lsb = v + 4;
  return true;
}

// 7.3.2.3.1 up to num_extra_slice_header_bits.
bool ParsePps(const Bytes& nal, uint32_t& id, Pps& pps) {
  BitReader r = Payload(nal);
  bool dependent = false;
  return r.Ue(id) && id <= 63 && r.Ue(pps.sps_id) && pps.sps_id <= 15 && r.Bit(dependent) &&
         r.Bit(pps.output_flag_present) && r.Bits(3, pps.extra_slice_header_bits);
}

bool IsIdr(int type) { return type == kH265IdrWRadl || type == kH265IdrNLp; }

// 7.3.6.1 of a picture's first slice segment, up to slice_pic_order_cnt_lsb
// (an IDR picture has none: 0).
bool SlicePocLsb(const Bytes& nal, const std::map<uint32_t, Sps>& spss, const std::map<uint32_t, Pps>& ppss,
                 uint32_t& lsb, uint32_t& max_lsb) {
  const int type = NalTypeOf(VideoCodec::kH265, nal);
  BitReader r = Payload(nal);
  bool first = false, flag = false;
  uint32_t pps_id = 0, v = 0;
  if (!r.Bit(first) || !first) return false;
  if (IsRandomAccessSlice(VideoCodec::kH265, type) && !r.Bit(flag)) return false;
  if (!r.Ue(pps_id)) return false;
  const auto pps = ppss.find(pps_id);
  if (pps == ppss.end()) return false;
  const auto sps = spss.find(pps->second.sps_id);
  if (sps == spss.end()) return false;
  if (!r.Skip(static_cast<int>(pps->second.extra_slice_header_bits)) || !r.Ue(v)) return false;
  if (pps->second.output_flag_present && !r.Bit(flag)) return false;
  if (sps->second.separate_colour_plane && !r.Skip(2)) return false;
  max_lsb = 1u << sps->second.log2_max_poc_lsb;
  lsb = 0;
  return IsIdr(type) || r.Bits(static_cast<int>(sps->second.log2_max_poc_lsb), lsb);
}

// RASL, RADL and sub-layer non-reference pictures (the even types up to
// 14) do not anchor the next picture's POC MSB (8.3.1, prevTid0Pic).
bool AnchorsMsb(const Bytes& nal) {
  const int type = NalTypeOf(VideoCodec::kH265, nal);
  const bool temporal_zero = (nal[1] & 0x07) == 1;
  const bool leading = type >= 6 && type <= 9;
  const bool non_reference = type <= 14 && type % 2 == 0;
  return temporal_zero && !leading && !non_reference;
}

}  // namespace

bool H265PictureOrderCounts(const std::vector<Bytes>& nals, const std::vector<AccessUnit>& units,
                            std::vector<int64_t>& poc, std::vector<bool>& run_start) {
  std::map<uint32_t, Sps> spss;
  std::map<uint32_t, Pps> ppss;
  PocTracker tracker;
  for (const AccessUnit& au : units) {
    bool found = false;
    for (size_t i = au.first; i < au.first + au.count && i < nals.size(); ++i) {
      const Bytes& nal = nals[i];
      if (nal.size() < 2) return false;
      const int type = NalTypeOf(VideoCodec::kH265, nal);
      uint32_t id = 0, lsb = 0, max_lsb = 0;
      Sps sps;
      Pps pps;
      if (type == kH265Sps && ParseSps(nal, id, sps)) spss[id] = sps;
      if (type == kH265Pps && ParsePps(nal, id, pps)) ppss[id] = pps;
      if (found || !IsVclNal(VideoCodec::kH265, type) || NalLayerOf(VideoCodec::kH265, nal) != 0) continue;
      if (!SlicePocLsb(nal, spss, ppss, lsb, max_lsb)) return false;
      // A CRA picture in mid-stream keeps the count running: its leading
      // pictures come after it and are shown before it.
      const bool anew = poc.empty() || IsIdr(type) || (type >= kH265BlaWLp && type < kH265IdrWRadl);
      // 8.3.1: an IRAP picture that starts anew has MSB 0; any other
      // follows the LSB's wraps from prevTid0Pic.
      poc.push_back(tracker.Next(lsb, max_lsb, anew, AnchorsMsb(nal), anew));
      run_start.push_back(anew);
      found = true;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace hostkit
