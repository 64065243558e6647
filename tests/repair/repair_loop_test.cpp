// The loop a host runs: media out, losses on the way, NACKs back, RTX out,
// the originals back into the receiving session. Time moves in steps of a
// millisecond; each direction delays by a fixed amount.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "repair_test_host.h"
#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"

namespace repair_test {
namespace {

constexpr int64_t kDelayUs = 20000;

// Datagrams in flight, by arrival time.
using Path = std::multimap<int64_t, Bytes>;

struct Loop {
  SenderPtr sender = MakeSender(SenderConfig());
  ReceiverPtr receiver = MakeReceiver(ReceiverConfig());
  Path forward, reverse;
  std::map<uint16_t, Bytes> originals;  // by the sequence number they came back under
  std::vector<Bytes> rtx_seen;

  // Sends p at now; it arrives unless lost.
  void Send(const Bytes& p, int64_t now, bool lost) {
    ASSERT_GE(sender->OnSentPacket(p.data(), static_cast<int>(p.size()), now), 0);
    if (!lost) forward.emplace(now + kDelayUs, p);
  }
  // Everything that arrives up to now, both ways; what the objects answer.
  void Step(int64_t now) {
    for (auto it = forward.begin(); it != forward.end() && it->first <= now; it = forward.erase(it)) {
      Bytes out(2048);
      int len = static_cast<int>(out.size());
      const int rc =
          receiver->OnReceivedPacket(it->second.data(), static_cast<int>(it->second.size()), it->first, out.data(), &len);
      ASSERT_GE(rc, 0);
      if (rc == 1) {
        out.resize(static_cast<size_t>(len));
        originals[static_cast<uint16_t>(out[2] << 8 | out[3])] = out;
      }
    }
    for (const Bytes& r : DrainRtcp(*receiver, now)) reverse.emplace(now + kDelayUs, r);
    for (auto it = reverse.begin(); it != reverse.end() && it->first <= now; it = reverse.erase(it)) {
      EXPECT_EQ(sender->OnReceivedRtcp(it->second.data(), static_cast<int>(it->second.size()), it->first, 0), 0);
    }
    for (const Bytes& rtx : DrainResends(*sender, now)) {
      rtx_seen.push_back(rtx);
      forward.emplace(now + kDelayUs, rtx);
    }
  }
};

// Three packets a frame, 25 frames a second; the lost ones come back as
// RTX on their own SSRC and payload type, and unwrap to the very bytes
// that were lost.
TEST(RepairLoop, LostMediaComesBackByteForByte) {
  Loop loop;
  ASSERT_TRUE(loop.sender && loop.receiver);
  const std::set<uint16_t> lost = {1005, 1012, 1013, 1020};
  std::map<uint16_t, Bytes> sent;
  for (int64_t now = 0; now <= 600000; now += 1000) {
    if (now % 40000 == 0 && now < 400000) {
      for (int i = 0; i < 3; ++i) {
        const uint16_t seq = static_cast<uint16_t>(1000 + now / 40000 * 3 + i);
        sent[seq] = MediaPacket(seq, static_cast<uint32_t>(now / 40000 * 3600));
        loop.Send(sent[seq], now, lost.count(seq) != 0);
      }
    }
    loop.Step(now);
  }
  ASSERT_EQ(loop.originals.size(), lost.size());
  for (uint16_t seq : lost) {
    ASSERT_EQ(loop.originals.count(seq), 1u) << seq;
    EXPECT_EQ(loop.originals[seq], sent[seq]) << seq;
  }
  for (const Bytes& rtx : loop.rtx_seen) {
    EXPECT_EQ(rtx[1] & 0x7F, 99);
    EXPECT_EQ(static_cast<uint32_t>(rtx[8] << 24 | rtx[9] << 16 | rtx[10] << 8 | rtx[11]), kRtxSsrc);
  }
  const tev_repair_receiver_counters_t rc = Counters(*loop.receiver);
  EXPECT_EQ(rc.rtx_received, 4);
  EXPECT_EQ(rc.recovered, 4);
  EXPECT_EQ(rc.too_late, 0);
  EXPECT_EQ(rc.requested, 4) << "one request per loss: every answer came within a round trip";
  EXPECT_EQ(rc.media_received, 30 - 4);
  EXPECT_EQ(rc.lost, 4) << "resent copies stay out of the channel's statistics";
  const tev_repair_sender_counters_t sc = Counters(*loop.sender);
  EXPECT_EQ(sc.resent, 4);
  EXPECT_EQ(sc.requested, 4);
  EXPECT_EQ(sc.refused_unknown + sc.refused_repeat + sc.refused_budget + sc.refused_queue, 0);
}

// An RS header after the RTP header: sequence number base, parity count,
// block size (the fields the receiver reads to know what FEC will rebuild).
Bytes RsFecPacket(uint16_t fec_seq, uint16_t base, uint8_t count, uint8_t parity) {
  Bytes p = RtpPacket(111, fec_seq, 0, kMediaSsrc, 8 + 100);
  p[12] = static_cast<uint8_t>(base >> 8);
  p[13] = static_cast<uint8_t>(base);
  p[12 + 5] = parity;
  p[12 + 6] = count;
  return p;
}

struct FecCase {
  const char* name;
  std::set<uint16_t> lost_media;  // of the block 100 ... 109
  int fec_arrived;                 // of its 2 parity packets
  int expected_requests;
};

// A block of 10 with 2 parity packets: NACKs only for what the parity that
// came cannot make up.
TEST(RepairLoop, NoRequestForWhatFecWillRebuild) {
  const FecCase cases[] = {
      {"one lost, both parity packets came", {103}, 2, 0},
      {"two lost, both came", {103, 107}, 2, 0},
      {"three lost, both came", {101, 103, 107}, 2, 1},
      {"two lost, one came", {103, 107}, 1, 1},
      {"two lost, none came", {103, 107}, 0, 2},
  };
  for (const FecCase& c : cases) {
    Loop loop;
    for (int i = 0; i < 10; ++i) {
      const uint16_t seq = static_cast<uint16_t>(100 + i);
      loop.Send(MediaPacket(seq, 9000), 0, c.lost_media.count(seq) != 0);
    }
    for (int j = 0; j < 2; ++j) loop.Send(RsFecPacket(static_cast<uint16_t>(500 + j), 100, 10, 2), 0, j >= c.fec_arrived);
    // The next frame shows where the block ended.
    loop.Send(MediaPacket(110, 12600), 40000, false);
    for (int64_t now = 0; now <= 300000; now += 1000) loop.Step(now);
    EXPECT_EQ(Counters(*loop.receiver).requested, c.expected_requests) << c.name;
    EXPECT_EQ(Counters(*loop.sender).resent, c.expected_requests) << c.name;
  }
}

// Too small a buffer changes nothing: the packet stays due.
TEST(RepairLoop, ShortBuffersAreToldTheSizeAndLoseNothing) {
  SenderPtr s = MakeSender(SenderConfig());
  const Bytes a = MediaPacket(6, 0, 500), p = MediaPacket(7, 0, 500), b = MediaPacket(8, 0, 500);
  // Three sent: enough resend budget (half the media bytes) for one.
  for (const Bytes* sent : {&a, &p, &b}) ASSERT_EQ(s->OnSentPacket(sent->data(), static_cast<int>(sent->size()), 0), 0);
  ReceiverPtr r = MakeReceiver(ReceiverConfig());
  Bytes scratch(2048);
  int n = static_cast<int>(scratch.size());
  r->OnReceivedPacket(a.data(), static_cast<int>(a.size()), 20000, scratch.data(), &n);
  r->OnReceivedPacket(b.data(), static_cast<int>(b.size()), 21000, scratch.data(), &n);
  std::vector<Bytes> nack = DrainRtcp(*r, 21000);
  ASSERT_EQ(nack.size(), 1u);
  ASSERT_EQ(s->OnReceivedRtcp(nack[0].data(), static_cast<int>(nack[0].size()), 41000, 0), 0);
  unsigned char small[100];
  int len = sizeof(small);
  EXPECT_EQ(s->PollRetransmission(41000, small, &len), -1);
  EXPECT_EQ(len, static_cast<int>(p.size() + 2));
  std::vector<Bytes> rtx = DrainResends(*s, 41000);
  ASSERT_EQ(rtx.size(), 1u);
  Bytes original(rtx[0].size() - 2 - 1);
  int olen = static_cast<int>(original.size());
  EXPECT_EQ(r->OnReceivedPacket(rtx[0].data(), static_cast<int>(rtx[0].size()), 61000, original.data(), &olen), -1);
  EXPECT_EQ(olen, static_cast<int>(p.size()));
  EXPECT_EQ(Counters(*r).rtx_received, 0) << "a refused unwrap notes nothing";
  original.resize(p.size());
  olen = static_cast<int>(original.size());
  EXPECT_EQ(r->OnReceivedPacket(rtx[0].data(), static_cast<int>(rtx[0].size()), 61000, original.data(), &olen), 1);
  EXPECT_EQ(original, p);
}

// The sink of the receiving session: the units it got, whole.
struct UnitSink : ITevRTPSessionSink {
  std::vector<Bytes> units;
  int OnRTPPacket(CTevRtpPacket* p) override {
    if (p->get_packet_type() == packet_type_complete) {
      units.emplace_back(p->get_payload_ptr(), p->get_payload_ptr() + p->get_payload_size());
    }
    return 0;
  }
};

// A host built from the installed headers alone: a session sends single
// NAL units, one is lost, the repair objects bring it back and the
// receiving session delivers every unit in full.
TEST(RepairLoop, TheReceivingSessionGetsTheLostUnit) {
  ITevRTPSession* tx = nullptr;
  ITevRTPSession* rx = nullptr;
  UnitSink sink;
  CreateTevRTPSession(&tx, nullptr, kMediaSsrc, 2);
  CreateTevRTPSession(&rx, &sink, kReceiverSsrc, 2);
  ASSERT_TRUE(tx != nullptr && rx != nullptr);
  Loop loop;
  std::vector<Bytes> nals;
  for (int i = 0; i < 6; ++i) {
    Bytes nal(300, static_cast<uint8_t>(i + 1));
    nal[0] = 0x41;  // non-IDR slice
    nals.push_back(nal);
  }
  uint16_t lost_seq = 0;
  for (int64_t now = 0; now <= 400000; now += 1000) {
    if (now % 40000 == 0 && now / 40000 < 6) {
      const int i = static_cast<int>(now / 40000);
      CTevRtpPacket packet;
      ASSERT_EQ(tx->CreateSinglePacket(static_cast<uint32_t>(3600 * i), 300, nals[static_cast<size_t>(i)].data(), &packet), 0);
      const Bytes wire(packet.get_buffer(), packet.get_buffer() + packet.get_packet_size());
      if (i == 2) lost_seq = packet.get_sequence_number();
      loop.Send(wire, now, i == 2);
    }
    // What reaches the receiving host goes to its session too: media as it
    // came, RTX as the original the repair object gives back.
    for (auto it = loop.forward.begin(); it != loop.forward.end() && it->first <= now; ++it) {
      if ((it->second[1] & 0x7F) == 98) {
        rx->InputReceivedData(it->second.data(), static_cast<int>(it->second.size()), static_cast<unsigned>(now / 1000));
      }
    }
    const size_t before = loop.originals.size();
    loop.Step(now);
    if (loop.originals.size() > before) {
      Bytes& o = loop.originals[lost_seq];
      rx->InputReceivedData(o.data(), static_cast<int>(o.size()), static_cast<unsigned>(now / 1000));
    }
  }
  ASSERT_EQ(sink.units.size(), nals.size());
  size_t matched = 0;
  for (const Bytes& u : sink.units) {
    for (const Bytes& n : nals) matched += u.size() == n.size() + 4 && std::equal(n.begin(), n.end(), u.begin() + 4);
  }
  EXPECT_EQ(matched, nals.size());
  DestroyTevRTPSession(tx);
  DestroyTevRTPSession(rx);
}

}  // namespace
}  // namespace repair_test
