#include "soak_stream.h"

#include <algorithm>

#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"

namespace tevrtp_robust {
namespace {

constexpr int kFragment = 1100;
constexpr int kMaxPacketsPerFrame = 200;  // an RS block leaves room for parity
constexpr int kIntraPeriod = 60;          // frames
constexpr int kIntraBytes = 60000;        // about 2.5 Mbit/s at 720p30 overall
constexpr int kInterBytes = 8000;
constexpr int kXorGroup = 24;
// The RTP timestamp passes 2^32 five minutes into the stream.
constexpr uint32_t kFirstTimestamp = 0u - 5u * 60u * 30u * kFrameStep;

}  // namespace

SoakStream::SoakStream(uint32_t seed)
    : rng_(seed), sender_(nullptr, 0xD0000000u + seed), pool_(1 << 16), packets_(kMaxPacketsPerFrame) {
  for (uint8_t& b : pool_) b = static_cast<uint8_t>(rng_());
}

void SoakStream::AddUnit(int len) {
  int count = std::max(1, (len + kFragment - 1) / kFragment);
  if (used_ + count > kMaxPacketsPerFrame) return;
  size_t at = static_cast<size_t>(RandomInt(rng_, 0, static_cast<int>(pool_.size()) - len));
  nal_.assign(pool_.begin() + static_cast<long>(at), pool_.begin() + static_cast<long>(at) + len);
  nal_[0] = static_cast<uint8_t>(0x60 | RandomInt(rng_, 1, 5));
  CTevRtpPacket* first = &packets_[static_cast<size_t>(used_)];
  if (count == 1) {
    sender_->CreateSinglePacket(out_.ts, len, nal_.data(), first);
  } else {
    sender_->CreateFuaPackets(out_.ts, len, nal_.data(), count, first);
  }
  used_ += count;
  ++out_.units;
}

// Even frames get one XOR packet per 24 media packets, odd frames one RS
// block with a parity packet per five media packets.
void SoakStream::Protect() {
  if (frame_ % 2 == 0) {
    for (int start = 0; start < used_; start += kXorGroup) {
      int k = std::min(kXorGroup, used_ - start);
      CRTPFECPacket fec;
      if (sender_->CreateXorFecPackets(&packets_[static_cast<size_t>(start)], k, (1u << k) - 1, &fec) == 0) {
        out_.datagrams.push_back(WireOf(fec));
      }
    }
    return;
  }
  int m = 1 + used_ / 5;
  PacketArray<CRTPRSPacket> fec(static_cast<size_t>(m));
  if (sender_->CreateRsFecPackets(packets_.data(), used_, fec.data(), m) == 0) {
    for (int j = 0; j < m; ++j) out_.datagrams.push_back(WireOf(fec[j]));
  }
}

const SoakFrame& SoakStream::Next() {
  out_.ts = kFirstTimestamp + frame_ * kFrameStep;
  out_.datagrams.clear();
  out_.units = 0;
  used_ = 0;
  bool intra = frame_ % kIntraPeriod == 0;
  int budget = intra ? kIntraBytes : kInterBytes;
  budget += RandomInt(rng_, -budget / 4, budget / 4);
  // Slices of 300 ... 9000 bytes until the frame's budget is spent.
  while (budget > 0) {
    int len = std::min(budget, RandomInt(rng_, 300, 9000));
    AddUnit(std::max(len, 2));
    budget -= len;
  }
  out_.media_packets = used_;
  for (int i = 0; i < used_; ++i) out_.datagrams.push_back(WireOf(packets_[static_cast<size_t>(i)]));
  Protect();
  ++frame_;
  return out_;
}

}  // namespace tevrtp_robust
