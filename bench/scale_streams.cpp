#include "scale_streams.h"

#include <random>

namespace tevrtp_bench {
namespace {

constexpr int kFramesPerSecond = 30;
constexpr unsigned int kTicksPerFrame = 90000 / kFramesPerSecond;
constexpr int kIdrBytes = 40000;
constexpr std::uint32_t kSeed = 20270102;

Bytes Nal(unsigned char header, int size, std::mt19937& rng) {
  Bytes nal(static_cast<std::size_t>(size));
  for (unsigned char& b : nal) b = static_cast<unsigned char>(rng());
  nal[0] = header;
  return nal;
}

PacketizeStep Slice(Bytes nal, unsigned int ts, unsigned int arrival) {
  PacketizeStep step;
  step.timestamp = ts;
  step.arrivalMs = arrival;
  const int count = (static_cast<int>(nal.size()) + kMaxFragment - 1) / kMaxFragment;
  step.kind = count > 1 ? NalKind::kFuA : NalKind::kSingle;
  step.fuaCount = count;
  step.nals.push_back(std::move(nal));
  return step;
}

}  // namespace

std::vector<Datagram> ScaleStream(FecKind fec) {
  std::mt19937 rng(kSeed);
  const int pBytes = (kScaleBitsPerSecond / 8 - kIdrBytes) / (kFramesPerSecond - 1);
  std::uniform_int_distribution<int> pSize(pBytes / 2, pBytes * 3 / 2);
  std::vector<PacketizeStep> steps;
  for (int f = 0; f < kScaleSeconds * kFramesPerSecond; ++f) {
    const unsigned int ts = static_cast<unsigned int>(f) * kTicksPerFrame;
    const unsigned int arrival = static_cast<unsigned int>(f) * 1000u / kFramesPerSecond;
    if (f % kFramesPerSecond == 0) {
      PacketizeStep params;
      params.kind = NalKind::kStapA;
      params.timestamp = ts;
      params.arrivalMs = arrival;
      params.nals.push_back(Nal(0x67, 14, rng));
      params.nals.push_back(Nal(0x68, 4, rng));
      steps.push_back(std::move(params));
      steps.push_back(Slice(Nal(0x65, kIdrBytes, rng), ts, arrival));
    } else {
      steps.push_back(Slice(Nal(0x41, pSize(rng), rng), ts, arrival));
    }
  }
  const FecPlan plan = fec == FecKind::kRs ? FecPlan{FecKind::kRs, 10, 4} : FecPlan{};
  return SendStream(steps, plan);
}

}  // namespace tevrtp_bench
