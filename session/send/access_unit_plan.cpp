#include "access_unit_plan.h"

#include <cstdint>

namespace tevrtp {
namespace {

// The STAP-A header byte (H.265: the AP's two) and each unit's 16-bit size
// field; the FU bytes in front of each fragment.
std::int64_t AggregationHeader(Codec codec) { return codec == Codec::kH265 ? 2 : 1; }
constexpr std::int64_t kStapSizeField = 2;
constexpr int kMaxStapUnit = 0xFFFF;
std::int64_t FuBytes(Codec codec) { return codec == Codec::kH265 ? 3 : 2; }

// The fragment CreateFuaPackets cuts: ceil(nal_len / count), or -1 when
// the count leaves a fragment with a negative length.
std::int64_t FragmentOf(int nal_len, int count) {
  const std::int64_t fragment = (static_cast<std::int64_t>(nal_len) + count - 1) / count;
  return fragment * (count - 1) > nal_len ? -1 : fragment;
}

}  // namespace

int FuaPacketsWithin(int nal_len, int mtu, Codec codec) {
  const std::int64_t room = mtu - FuBytes(codec);
  int count = static_cast<int>((nal_len + room - 1) / room);
  if (count < 2) count = 2;
  // The ceiling can leave the last fragments empty-handed for a count that
  // small units allow; one or two more packets always fit.
  while (FragmentOf(nal_len, count) < 0 || FragmentOf(nal_len, count) > room) ++count;
  return count;
}

std::vector<PacketizeStep> PlanAccessUnit(int nal_count, const int* nal_len, int mtu, Codec codec) {
  std::vector<PacketizeStep> plan;
  const bool h265 = codec == Codec::kH265;
  const int least_mtu = h265 ? kMinH265AccessUnitMtu : kMinAccessUnitMtu;
  if (nal_len == nullptr || nal_count < 1 || mtu < least_mtu || mtu > kMaxAccessUnitMtu) return plan;
  for (int i = 0; i < nal_count; ++i) {
    if (nal_len[i] < (h265 ? 2 : 1)) return plan;
  }
  int i = 0;
  while (i < nal_count) {
    PacketizeStep step;
    step.firstUnit = i;
    if (nal_len[i] > mtu) {
      step.kind = PacketizeKind::kFuA;
      step.packetCount = FuaPacketsWithin(nal_len[i], mtu, codec);
      plan.push_back(step);
      ++i;
      continue;
    }
    std::int64_t size = AggregationHeader(codec);
    int j = i;
    while (j < nal_count && nal_len[j] <= kMaxStapUnit && size + kStapSizeField + nal_len[j] <= mtu) {
      size += kStapSizeField + nal_len[j];
      ++j;
    }
    step.unitCount = j - i;
    step.kind = step.unitCount >= 2 ? PacketizeKind::kStapA : PacketizeKind::kSingle;
    if (step.kind == PacketizeKind::kSingle) step.unitCount = 1;
    plan.push_back(step);
    i += step.unitCount;
  }
  return plan;
}

int PlannedPackets(const std::vector<PacketizeStep>& plan) {
  int n = 0;
  for (const PacketizeStep& s : plan) n += s.packetCount;
  return n;
}

}  // namespace tevrtp
