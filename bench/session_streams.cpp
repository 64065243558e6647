/*
 * Builds the datagram streams the session benchmarks send or receive. AccessUnitMix draws a list
 * of packetize steps from a seed, Packetize turns the steps into packets in order, and BuildFec
 * computes parity over consecutive runs of them. SendStream joins these and puts each run's parity
 * right behind its last media packet, while FuaStream bypasses the steps and makes equally sized
 * fragmented units in a chosen arrival order. The builders write into arrays the caller has sized
 * with TotalPackets and FecPacketCount, and do not check that there is room.
 */
#include "session_streams.h"

#include <algorithm>
#include <array>
#include <memory>
#include <random>


namespace tevrtp_bench {
namespace {

constexpr unsigned int kSourceId = 0x5EB0CA57;
constexpr unsigned int kTicksPerFrame = 3000;  // 90 kHz clock, 30 frames per second
constexpr unsigned int kMsPerFrame = 33;
constexpr int kIdrPeriod = 30;
constexpr int kFixedHeader = 12;
constexpr unsigned char kNalTypeFuA = 28;
constexpr unsigned char kFuStart = 0x80;
constexpr unsigned char kFuEnd = 0x40;

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};
using SessionPtr = std::unique_ptr<ITevRTPSession, SessionDeleter>;

SessionPtr MakeSender() {
  ITevRTPSession* s = nullptr;
  CreateTevRTPSession(&s, nullptr, kSourceId, 2);
  return SessionPtr(s);
}

// The size must be at least 1, because the header is written unconditionally. Each further byte
// takes a draw from rng, so changing a size or the order of calls changes everything generated
// afterwards.
Bytes RandomNal(unsigned char header, int size, std::mt19937& rng) {
  Bytes nal(static_cast<std::size_t>(size));
  nal[0] = header;
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t i = 1; i < nal.size(); ++i) nal[i] = static_cast<unsigned char>(byte(rng));
  return nal;
}

// Rounds up: kMaxFragment bytes give 1, one byte more gives 2.
int FragmentCount(int len) { return (len + kMaxFragment - 1) / kMaxFragment; }

PacketizeStep SliceStep(Bytes nal, unsigned int ts, unsigned int arrival) {
  PacketizeStep step;
  step.timestamp = ts;
  step.arrivalMs = arrival;
  const int count = FragmentCount(static_cast<int>(nal.size()));
  // A unit that fits in one fragment goes out as a single NAL unit packet, so the mix has no
  // one-fragment FU-A.
  step.kind = count > 1 ? NalKind::kFuA : NalKind::kSingle;
  step.fuaCount = count;
  step.nals.push_back(std::move(nal));
  return step;
}

// The parameter sets share one STAP-A packet ahead of the slice and carry its timestamp, so all
// three units belong to one frame.
void AddIdrFrame(std::vector<PacketizeStep>& steps, unsigned int ts, unsigned int arrival, std::mt19937& rng) {
  PacketizeStep params;
  params.kind = NalKind::kStapA;
  params.timestamp = ts;
  params.arrivalMs = arrival;
  params.nals.push_back(RandomNal(0x67, 14, rng));  // SPS
  params.nals.push_back(RandomNal(0x68, 4, rng));   // PPS
  steps.push_back(std::move(params));
  steps.push_back(SliceStep(RandomNal(0x65, std::uniform_int_distribution<int>(25000, 35000)(rng), rng), ts,
                            arrival));
}

void AddPFrame(std::vector<PacketizeStep>& steps, unsigned int ts, unsigned int arrival, std::mt19937& rng) {
  const int slices = std::uniform_int_distribution<int>(1, 3)(rng);
  for (int s = 0; s < slices; ++s) {
    // Draws 0 to 3 out of 0 to 9 count as large, so about 40 percent of the slices do.
    const bool large = std::uniform_int_distribution<int>(0, 9)(rng) < 4;
    const int size = large ? std::uniform_int_distribution<int>(1500, 9000)(rng)
                           : std::uniform_int_distribution<int>(80, kMaxFragment)(rng);
    steps.push_back(SliceStep(RandomNal(0x41, size, rng), ts, arrival));
  }
}

// Passes on the session's result, where Packetize takes 0 as success. The array at out needs
// PacketCount() free entries.
int PacketizeOne(ITevRTPSession* session, PacketizeStep& step, CTevRtpPacket* out) {
  Bytes& first = step.nals[0];
  if (step.kind == NalKind::kSingle) {
    return session->CreateSinglePacket(step.timestamp, static_cast<int>(first.size()), first.data(), out);
  }
  if (step.kind == NalKind::kFuA) {
    return session->CreateFuaPackets(step.timestamp, static_cast<int>(first.size()), first.data(), step.fuaCount,
                                     out);
  }
  std::array<int, kMaxStapUnits> lens{};
  std::array<unsigned char*, kMaxStapUnits> bufs{};
  const std::size_t count = std::min<std::size_t>(step.nals.size(), kMaxStapUnits);
  for (std::size_t i = 0; i < count; ++i) {
    lens[i] = static_cast<int>(step.nals[i].size());
    bufs[i] = step.nals[i].data();
  }
  return session->CreateStapaPacket(step.timestamp, static_cast<int>(count), lens.data(), bufs.data(), out);
}

Bytes PacketBytes(CTevRtpPacket& p) { return Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size()); }

// A one-fragment FU-A unit: the single packet's NAL header becomes the FU
// indicator and an FU header with both S and E set.
Bytes OneFragmentUnit(CTevRtpPacket& single) {
  const unsigned char* payload = single.get_payload_ptr();
  const unsigned char nal = payload[0];
  Bytes out(single.get_buffer(), single.get_buffer() + kFixedHeader);
  // For NAL header 0x65 the indicator is 0x60 | 28 = 0x7C and the FU header is 0x80 | 0x40 | 0x05
  // = 0xC5.
  out.push_back(static_cast<unsigned char>((nal & 0xE0) | kNalTypeFuA));
  out.push_back(static_cast<unsigned char>(kFuStart | kFuEnd | (nal & 0x1F)));
  // Starts at payload + 1 because the two bytes above already carry the old NAL header's bits.
  out.insert(out.end(), payload + 1, payload + single.get_payload_size());
  return out;
}

}  // namespace

int PacketizeStep::PacketCount() const { return kind == NalKind::kFuA ? fuaCount : 1; }

// An aggregate hands over each NAL unit it holds, whereas a fragmented unit counts once however
// many packets it takes.
int PacketizeStep::DeliveredUnits() const { return kind == NalKind::kStapA ? static_cast<int>(nals.size()) : 1; }

std::vector<PacketizeStep> AccessUnitMix(int frames, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<PacketizeStep> steps;
  for (int f = 0; f < frames; ++f) {
    const unsigned int ts = static_cast<unsigned int>(f) * kTicksPerFrame;
    const unsigned int arrival = static_cast<unsigned int>(f) * kMsPerFrame;
    // Frame 0 qualifies, so a stream opens with parameter sets and an IDR slice; 300 frames hold
    // 10 of them.
    if (f % kIdrPeriod == 0) {
      AddIdrFrame(steps, ts, arrival, rng);
    } else {
      AddPFrame(steps, ts, arrival, rng);
    }
  }
  return steps;
}

int TotalPackets(const std::vector<PacketizeStep>& steps) {
  int n = 0;
  for (const PacketizeStep& s : steps) n += s.PacketCount();
  return n;
}

int TotalUnits(const std::vector<PacketizeStep>& steps) {
  int n = 0;
  for (const PacketizeStep& s : steps) n += s.DeliveredUnits();
  return n;
}

// Stops at the first failure with -1, which can never equal the packet total that callers compare
// against.
int Packetize(ITevRTPSession* session, std::vector<PacketizeStep>& steps, CTevRtpPacket* packets) {
  int at = 0;
  for (PacketizeStep& step : steps) {
    if (PacketizeOne(session, step, packets + at) != 0) return -1;
    at += step.PacketCount();
  }
  return at;
}

int FecPacketCount(int mediaCount, const FecPlan& plan) {
  if (plan.kind == FecKind::kNone || plan.group <= 0) return 0;
  // Rounds up so that a partial last run counts: 41 packets in groups of 10 make 5 runs, hence 5
  // XOR packets or, with parity 4, 20 RS packets.
  const int runs = (mediaCount + plan.group - 1) / plan.group;
  return plan.kind == FecKind::kXor ? runs : runs * plan.parity;
}

FecPackets::FecPackets(FecKind kind, int count) {
  if (kind == FecKind::kXor) {
    xor_.reset(new CRTPFECPacket[static_cast<std::size_t>(count)]);
    data_ = xor_.get();
  } else {
    rs_.reset(new CRTPRSPacket[static_cast<std::size_t>(count)]);
    data_ = rs_.get();
  }
}

int BuildFec(ITevRTPSession* session, CTevRtpPacket* media, int mediaCount, const FecPlan& plan,
             CTevRtpPacket* fec) {
  int built = 0;
  if (plan.kind == FecKind::kNone) return 0;
  for (int first = 0; first < mediaCount; first += plan.group) {
    // The last run may be shorter than the group, yet it still gets its full parity, which keeps
    // the total equal to FecPacketCount.
    const int k = std::min(plan.group, mediaCount - first);
    if (plan.kind == FecKind::kXor) {
      // One bit per packet of the run, so k = 10 gives 0x3FF. Shifting a 32-bit value by 32 is
      // undefined, hence the separate case.
      const unsigned int mask = k >= 32 ? 0xFFFFFFFFu : (1u << k) - 1;
      if (session->CreateXorFecPackets(media + first, k, mask, fec + built) != 0) return -1;
      built += 1;
    } else {
      if (session->CreateRsFecPackets(media + first, k, fec + built, plan.parity) != 0) return -1;
      built += plan.parity;
    }
  }
  return built;
}

std::vector<Datagram> SendStream(std::vector<PacketizeStep>& steps, const FecPlan& plan) {
  SessionPtr sender = MakeSender();
  const int mediaCount = TotalPackets(steps);
  std::unique_ptr<CTevRtpPacket[]> media(new CTevRtpPacket[mediaCount]);
  std::vector<unsigned int> arrival;
  if (Packetize(sender.get(), steps, media.get()) != mediaCount) return {};
  // Repeats each step's arrival once per packet, so that arrival[i] belongs to media[i].
  for (const PacketizeStep& s : steps) arrival.insert(arrival.end(), s.PacketCount(), s.arrivalMs);
  // Has to come before BuildFec, because FEC packets refer to the media they protect by sequence
  // number.
  for (int i = 0; i < mediaCount; ++i) media[i].set_sequence_number(static_cast<unsigned short>(kFirstMediaSeq + i));

  const int fecCount = FecPacketCount(mediaCount, plan);
  FecPackets fecPackets(plan.kind, fecCount);
  CTevRtpPacket* fec = fecPackets.data();
  if (BuildFec(sender.get(), media.get(), mediaCount, plan, fec) != fecCount) return {};
  for (int j = 0; j < fecCount; ++j) fec[j].set_sequence_number(static_cast<unsigned short>(kFirstFecSeq + j));

  std::vector<Datagram> stream;
  const int perRun = plan.kind == FecKind::kRs ? plan.parity : 1;
  int nextFec = 0;
  for (int i = 0; i < mediaCount; ++i) {
    stream.push_back({PacketBytes(media[i]), arrival[static_cast<std::size_t>(i)]});
    // With 25 packets in groups of 10, runs end at i = 9, 19 and 24. The kNone test comes first,
    // since that plan's group is 0 and would be a division by zero.
    const bool runEnds = plan.kind != FecKind::kNone && ((i + 1) % plan.group == 0 || i + 1 == mediaCount);
    for (int j = 0; runEnds && j < perRun; ++j, ++nextFec) {
      stream.push_back({PacketBytes(fec[nextFec]), arrival[static_cast<std::size_t>(i)]});
    }
  }
  return stream;
}

// Media and parity are equally exposed, with one draw per datagram, so a given seed and stream
// lose the same datagrams on every run.
std::vector<Datagram> DropIndependently(const std::vector<Datagram>& stream, double p, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::bernoulli_distribution lost(p);
  std::vector<Datagram> kept;
  for (const Datagram& d : stream) {
    if (!lost(rng)) kept.push_back(d);
  }
  return kept;
}

// Units are sent whole, so the total is rounded up to a multiple of fragments. Units whose first
// packet falls within the same framePackets share a timestamp and an arrival time: with 100
// fragments and 2000 packets per frame, that is 20 units.
std::vector<Datagram> FuaStream(int fragments, ArrivalOrder order, int totalPackets, int framePackets,
                                std::uint32_t seed) {
  std::mt19937 rng(seed);
  SessionPtr sender = MakeSender();
  std::unique_ptr<CTevRtpPacket[]> packets(new CTevRtpPacket[fragments]);
  std::vector<Datagram> stream;
  unsigned short seq = kFirstMediaSeq;
  for (int at = 0; at < totalPackets; at += fragments) {
    const int frame = at / framePackets;
    const unsigned int ts = static_cast<unsigned int>(frame) * kTicksPerFrame;
    const unsigned int arrival = static_cast<unsigned int>(frame) * kMsPerFrame;
    Bytes nal = RandomNal(0x65, fragments * kFuaFragment, rng);
    if (sender->CreateFuaPackets(ts, static_cast<int>(nal.size()), nal.data(), fragments, packets.get()) != 0) {
      return {};
    }
    std::vector<Datagram> unit;
    for (int i = 0; i < fragments; ++i) {
      // Numbers are given in sending order, before the unit is rearranged, so the receiver sees
      // the reordering in them.
      packets[i].set_sequence_number(seq++);
      // With one fragment the packet is rewritten by hand, so that the receiver still gets an FU-A
      // unit.
      unit.push_back({fragments == 1 ? OneFragmentUnit(packets[i]) : PacketBytes(packets[i]), arrival});
    }
    if (order == ArrivalOrder::kReversed) std::reverse(unit.begin(), unit.end());
    if (order == ArrivalOrder::kShuffled) std::shuffle(unit.begin(), unit.end(), rng);
    stream.insert(stream.end(), unit.begin(), unit.end());
  }
  return stream;
}

std::int64_t TotalBytes(const std::vector<Datagram>& stream) {
  std::int64_t n = 0;
  for (const Datagram& d : stream) n += static_cast<std::int64_t>(d.bytes.size());
  return n;
}

}  // namespace tevrtp_bench
