/*
 * Generates random frames and works out which deliveries they may lead to. NextFrame builds the
 * packets with one sending session, copies their wire bytes into the frame and then adds parity,
 * so sequence numbers and timestamps run on from frame to frame. The packet pointers passed
 * between the steps point into arrays_, which holds them until the next frame begins.
 * ExpectedDeliveries takes the sent units and compares what a receiver got with them byte for
 * byte.
 */
#include "media_stream.h"

#include <algorithm>

#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"

namespace tevrtp_robust {
namespace {

constexpr int kXorGroup = 24;  // the XOR mask's reach
constexpr int kMaxRsBlock = 200;

}  // namespace

MediaStream::MediaStream(uint32_t seed, StreamShape shape)
    : rng_(seed), shape_(shape), sender_(nullptr, 0xC0000000u + seed) {
  // The start lies between 65476 and 65535, so the 16-bit sequence number wraps within the first
  // 60 or so packets.
  if (shape.cross_wrap && seed % 2 == 0) AdvanceMediaSequence(sender_.get(), static_cast<uint16_t>(65536 - RandomInt(rng_, 1, 60)));
  ts_ = static_cast<uint32_t>(rng_());
}

Frame MediaStream::NextFrame(FecScheme scheme) {
  Frame f;
  f.ts = ts_;
  ts_ += kFrameStep;
  // Frees the previous frame's packets; the frame already returned holds only byte copies.
  arrays_.clear();
  std::vector<CTevRtpPacket*> built;
  // About one frame in four opens with an aggregation packet.
  if (RandomInt(rng_, 0, 3) == 0) AddAggregation(f, built);
  int units = RandomInt(rng_, 1, shape_.max_units);
  for (int u = 0; u < units; ++u) AddUnit(f, built);
  for (CTevRtpPacket* p : built) f.media.push_back(WireOf(*p));
  Protect(f, scheme, built);
  return f;
}

// Parameter sets travel together in one STAP-A packet.
void MediaStream::AddAggregation(Frame& f, std::vector<CTevRtpPacket*>& built) {
  int count = RandomInt(rng_, 2, 4);
  std::vector<Bytes> nals;
  std::vector<int> lens;
  std::vector<unsigned char*> bufs;
  for (int i = 0; i < count; ++i) nals.push_back(RandomNal(rng_, RandomInt(rng_, 1, 200)));
  for (Bytes& n : nals) {
    lens.push_back(static_cast<int>(n.size()));
    bufs.push_back(n.data());
  }
  // Growing arrays_ moves the unique_ptrs but not the arrays they own, so pointers already in
  // built stay valid.
  arrays_.push_back(std::make_unique<PacketArray<CTevRtpPacket>>(1));
  CTevRtpPacket& p = (*arrays_.back())[0];
  sender_->CreateStapaPacket(f.ts, count, lens.data(), bufs.data(), &p);
  built.push_back(&p);
  f.units.push_back({p.get_sequence_number(), 1, nals});
}

// A slice: one packet when it fits, else FU-A fragments.
void MediaStream::AddUnit(Frame& f, std::vector<CTevRtpPacket*>& built) {
  Bytes nal = RandomNal(rng_, RandomInt(rng_, shape_.min_nal, shape_.max_nal));
  // Rounds up: with a fragment size of 1100, 1100 bytes give 1 packet, 1101 give 2 and 6000 give
  // 6.
  int count = std::max(1, (static_cast<int>(nal.size()) + shape_.fragment - 1) / shape_.fragment);
  arrays_.push_back(std::make_unique<PacketArray<CTevRtpPacket>>(static_cast<size_t>(count)));
  PacketArray<CTevRtpPacket>& arr = *arrays_.back();
  if (count == 1) {
    sender_->CreateSinglePacket(f.ts, static_cast<int>(nal.size()), nal.data(), &arr[0]);
  } else {
    sender_->CreateFuaPackets(f.ts, static_cast<int>(nal.size()), nal.data(), count, arr.data());
  }
  for (int i = 0; i < count; ++i) built.push_back(&arr[i]);
  f.units.push_back({arr[0].get_sequence_number(), static_cast<uint16_t>(count), {nal}});
}

// The FEC operations take contiguous arrays, so the frame's packets are
// copied into one before consecutive runs of them are protected.
void MediaStream::Protect(Frame& f, FecScheme scheme, const std::vector<CTevRtpPacket*>& built) {
  if (scheme == FecScheme::kNone) return;
  const size_t n = built.size();
  PacketArray<CTevRtpPacket> all(n);
  for (size_t i = 0; i < n; ++i) all[i].from_buffer(built[i]->get_buffer(), built[i]->get_packet_size());
  const size_t step = scheme == FecScheme::kXor ? kXorGroup : kMaxRsBlock;
  for (size_t start = 0; start < n; start += step) {
    // The last run may be short: 50 packets under XOR make runs of 24, 24 and 2.
    int k = static_cast<int>(std::min(step, n - start));
    if (scheme == FecScheme::kXor) {
      CRTPFECPacket fec;
      // Sets the k low bits, one per packet in the run: k = 2 gives 0x3. With k at most 24, the
      // shift stays below the width of the mask.
      unsigned int mask = (1u << k) - 1;
      if (sender_->CreateXorFecPackets(&all[start], k, mask, &fec) == 0) f.fec.push_back(WireOf(fec));
    } else {
      // Parity grows with the run: k = 3 gives 1 packet, k = 8 gives 3 and k = 200 gives 51.
      int m = 1 + k / 4;
      PacketArray<CRTPRSPacket> fec(static_cast<size_t>(m));
      if (sender_->CreateRsFecPackets(&all[start], k, fec.data(), m) == 0) {
        for (int j = 0; j < m; ++j) f.fec.push_back(WireOf(fec[j]));
      }
    }
  }
}

void ExpectedDeliveries::Add(const SentUnit& unit) {
  // Payloads add up per sequence number, so when numbers repeat after a wrap, units from both
  // rounds match.
  std::set<Bytes>& allowed = allowed_[unit.first_seq];
  Bytes whole;
  for (const Bytes& nal : unit.nals) {
    Bytes one = WithStartCode(nal);
    allowed.insert(one);
    whole.insert(whole.end(), one.begin(), one.end());
  }
  allowed.insert(whole);  // an aggregation packet handed over in one piece
  units_.push_back(unit);
}

namespace {

bool DeliveredComplete(const Receiver& rx, uint16_t seq, const Bytes& expected) {
  for (const Delivery* d : rx.WithSeq(seq)) {
    if (d->type == packet_type_complete && d->payload == expected) return true;
  }
  return false;
}

}  // namespace

// For several NAL units, either each must have arrived complete on its own or all of them joined
// in one delivery; some of them alone is not enough.
bool ExpectedDeliveries::DeliveredWhole(const Receiver& rx, const SentUnit& unit) {
  Bytes whole;
  bool each = true;
  for (const Bytes& nal : unit.nals) {
    Bytes one = WithStartCode(nal);
    each = each && DeliveredComplete(rx, unit.first_seq, one);
    whole.insert(whole.end(), one.begin(), one.end());
  }
  return each || DeliveredComplete(rx, unit.first_seq, whole);
}

bool ExpectedDeliveries::Matches(uint16_t seq, const Bytes& payload) const {
  // Uses find because operator[] would insert an entry for an unknown sequence number, which a
  // const method cannot do.
  auto it = allowed_.find(seq);
  return it != allowed_.end() && it->second.count(payload) != 0;
}

}  // namespace tevrtp_robust
