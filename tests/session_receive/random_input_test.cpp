// Damaged datagrams of every kind the session reads, from a fixed seed: cut,
// lengthened and bit-flipped single NAL unit, STAP-A, FU-A, XOR FEC and RS
// FEC packets over a small window of sequence numbers that wraps, so that
// recoveries, duplicates, expiry and forced handovers all happen. Under the
// sanitizers any read or write outside a buffer fails the run; afterwards
// the stores must still agree with the frame records.
#include <gtest/gtest.h>

#include <random>

#include "svc_session.h"
#include "receive_test_util.h"

namespace rx_test {
namespace {

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  Bytes Next() {
    Bytes d = Valid();
    Damage(d);
    return d;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::uint16_t Seq() { return static_cast<std::uint16_t>(65520 + Pick(48)); }
  std::uint32_t Ts() { return static_cast<std::uint32_t>(Pick(6)); }

  Bytes Valid() {
    const std::uint16_t seq = Seq();
    switch (Pick(6)) {
      case 0:
        return Rtp(seq, Ts(), Payload(static_cast<std::uint8_t>(0x60 | (1 + Pick(23))), 1 + Pick(40), Pick(99)));
      case 1: {
        Bytes stap = {0x18};
        for (int u = Pick(4); u >= 0; --u) {
          const Bytes nal = Payload(0x41, Pick(6), Pick(99));
          stap.push_back(0);
          stap.push_back(static_cast<std::uint8_t>(nal.size()));
          stap.insert(stap.end(), nal.begin(), nal.end());
        }
        return Rtp(seq, Ts(), stap);
      }
      case 2:
      case 3:
        return Rtp(seq, Ts(), FuA(0x65, Pick(3) == 0, Pick(3) == 0, Payload(0x10, Pick(20), Pick(99))));
      case 4: {
        std::vector<Bytes> protectedPackets;
        const std::uint16_t base = Seq();
        std::uint32_t mask = 0;
        for (int i = 0; i < 3; ++i) {
          const int offset = Pick(24);
          mask |= 0x800000u >> offset;
          protectedPackets.push_back(Rtp(static_cast<std::uint16_t>(base + offset), Ts(),
                                         FuA(0x65, false, false, Payload(0x10, Pick(20), Pick(99)))));
        }
        return XorFec(seq, Ts(), base, mask, protectedPackets);
      }
      default: {
        const int k = 1 + Pick(4);
        const std::uint16_t base = Seq();
        std::vector<Bytes> block;
        for (int i = 0; i < k; ++i) {
          block.push_back(
              Rtp(static_cast<std::uint16_t>(base + i), Ts(), FuA(0x65, i == 0, i == k - 1, Payload(0x10, Pick(30), i))));
        }
        const int m = 1 + Pick(2);
        return RsFec(seq, Ts(), base, block, m)[static_cast<std::size_t>(Pick(m))];
      }
    }
  }

  void Damage(Bytes& d) {
    switch (Pick(5)) {
      case 0:
        d.resize(static_cast<std::size_t>(Pick(static_cast<int>(d.size()) + 1)));
        break;
      case 1:
        for (int i = Pick(40); i > 0; --i) d.push_back(static_cast<std::uint8_t>(Pick(256)));
        break;
      case 2:
        for (int i = 1 + Pick(3); i > 0 && !d.empty(); --i) {
          d[static_cast<std::size_t>(Pick(static_cast<int>(d.size())))] ^= static_cast<std::uint8_t>(1 << Pick(8));
        }
        break;
      default:
        break;  // left intact, so that the stream also carries sound packets
    }
    if (d.empty()) d.push_back(0x80);  // a real pointer, for the one-byte case
  }

  std::mt19937 rng_;
};

void ExpectStoresMatchFrames(CMMRTPSessionBase& session) {
  const tevrtp::ReceiveStore& store = session.receiveStore();
  std::size_t listedMedia = 0, listedFec = 0;
  for (unsigned int ts : store.FrameTimestamps()) {
    const frame_info_t& frame = *store.Frame(ts);
    for (unsigned short seq : frame.mediaSeqList) {
      ASSERT_NE(store.Media(seq), nullptr) << seq;
      EXPECT_EQ(store.Media(seq)->get_timestamp(), ts);
      ++listedMedia;
    }
    for (unsigned short seq : frame.fecSeqList) {
      ASSERT_NE(store.Fec(seq), nullptr) << seq;
      ++listedFec;
    }
    for (auto& unit : frame.unitMap) {
      EXPECT_EQ(unit.first, unit.second->startSeq);
      EXPECT_GE(unit.second->packetCount, 1);
    }
  }
  EXPECT_EQ(listedMedia, store.MediaCount());
  EXPECT_EQ(listedFec, store.FecCount());
  EXPECT_EQ(store.RecoveredCount(), 0u);
}

TEST(RandomInput, DamagedDatagramsNeverLeaveTheirBuffers) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Generator gen(seed);
    RecordingSink sink;
    CMMRTPSession4SVC session(&sink, 1);
    unsigned int now = 0;
    for (int i = 0; i < 4000; ++i) {
      Bytes d = gen.Next();
      session.InputReceivedData(d.data(), static_cast<int>(d.size()), now);
      now += static_cast<unsigned int>(i % 7);
      if (i % 50 == 0) session.ForceHandoverFrame(static_cast<unsigned int>(i % 6));
      if (i % 500 == 0) {
        ExpectStoresMatchFrames(session);
        tevrtp_test::ClearTraceLines();
      }
    }
    ExpectStoresMatchFrames(session);
    // Every delivery is byte-stream output: empty (an aggregation packet
    // without units) or opening with a start code.
    for (const Delivered& got : sink.got) {
      if (got.payload.empty()) continue;
      ASSERT_GE(got.payload.size(), 4u);
      EXPECT_EQ(Bytes(got.payload.begin(), got.payload.begin() + 4), (Bytes{0, 0, 0, 1}));
    }
    EXPECT_FALSE(sink.got.empty());
    EXPECT_GT(session.RecoveredMediaPacketNumber, 0u);  // the stream did exercise recovery
    tevrtp_test::ClearTraceLines();
  }
}

}  // namespace
}  // namespace rx_test
