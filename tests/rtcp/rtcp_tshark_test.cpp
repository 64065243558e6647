// Packets built by the stack, written to a capture as loopback UDP datagrams
// and dissected by Debian's tshark as a peer would read them.
//
// The stack's length field counts the words including the header; RFC 3550
// peers count them minus one. AsBuilt pins exactly what tshark makes of that
// (it reads every packet as one word longer than it is). RfcPeerView lowers
// each length field by one and shows that a standard dissector then reads
// every other field back with no warning at all. The one other departure
// from RFC 3550, an SDES text that ends on a word boundary (no null octet
// behind it), is pinned on its own. The stack of the RFC 3550 form needs no
// such help: what it builds, tshark reads whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pcap_writer.h"
#include "rtcp_stack_fixture.h"
#include "scratch_path.h"
#include "tev_rtcp_stack.h"
#include "tshark_runner.h"

namespace tevrtp_test {
namespace {

constexpr std::uint16_t kRtcpPort = 5005;
constexpr std::uint16_t kPeerPort = 40000;
constexpr std::uint32_t kSender = 0x01020304u;
constexpr std::uint32_t kMedia = 0x0A0B0C0Du;

const std::vector<std::string> kFields = {
    "rtcp.pt", "rtcp.length", "rtcp.rc", "rtcp.sc", "rtcp.senderssrc", "rtcp.mediassrc",
    "rtcp.timestamp.ntp.msw", "rtcp.timestamp.ntp.lsw", "rtcp.timestamp.rtp", "rtcp.sender.packetcount",
    "rtcp.sender.octetcount", "rtcp.ssrc.identifier", "rtcp.ssrc.fraction", "rtcp.ssrc.cum_nr",
    "rtcp.ssrc.ext_high", "rtcp.ssrc.jitter", "rtcp.ssrc.lsr", "rtcp.ssrc.dlsr", "rtcp.sdes.type",
    "rtcp.sdes.text", "rtcp.rtpfb.fmt", "rtcp.psfb.fmt", "rtcp.rtpfb.nack_pid", "rtcp.rtpfb.nack_blp",
    "rtcp.app.name", "rtcp.app.subtype", "rtcp.length_check", "_ws.malformed", "_ws.expert.message",
    "ip.checksum.status", "udp.checksum.status"};

using Strings = std::vector<std::string>;

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08x", v);
  return text;
}
std::string Dec(std::uint32_t v) { return std::to_string(v); }

// The packets a sender would emit: one of each type the stack builds.
struct Packets {
  Bytes sr, sdes, bye, rr, nack, pli, app;
  Bytes sdesOnWord;  // one chunk whose text ends on a word boundary
  Bytes compound;  // SR + SDES + BYE
};

const rtcp_sender_info_t kInfo = {0xE1234567u, 0x80000000u, 90000u, 1200u, 1500000u};

Packets BuildPackets(ITevRTCPStack& s) {
  Packets p;
  // Keeps the bytes written; *len is read only after the build returned.
  auto finish = [](Bytes& b, int rc, const int* len) {
    EXPECT_EQ(rc, 0);
    b.resize(static_cast<std::size_t>(rc == 0 ? *len : 0));
  };
  const rtcp_report_block_t blocks[2] = {MakeBlock(1), MakeBlock(2)};
  // Texts that do not end on a word: the padding behind each starts with the
  // null octet RFC 3550 peers look for.
  const rtcp_sdes_chunk_t chunks[3] = {MakeChunk(kSender, 1, "alice@127.0.0.1"), MakeChunk(kMedia, 2, "Alice B"),
                                       MakeChunk(0x00C0FFEEu, 6, "gst")};
  const rtcp_sdes_chunk_t onWord = MakeChunk(kSender, 1, "ab");
  const std::uint32_t ssrcs[2] = {kSender, kMedia};
  const std::uint8_t nackFci[4] = {0x01, 0x00, 0x00, 0x05};  // PID 256, BLP 0x0005
  const std::uint8_t name[4] = {'T', 'E', 'V', '1'};
  const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  int len = 0;

  p.sr.resize(100), len = 100, finish(p.sr, s.BuildSRPacket(kSender, &kInfo, blocks, 2, p.sr.data(), &len), &len);
  p.sdes.resize(800), len = 800, finish(p.sdes, s.BuildSDESPacket(chunks, 3, p.sdes.data(), &len), &len);
  p.sdesOnWord.resize(268), len = 268, finish(p.sdesOnWord, s.BuildSDESPacket(&onWord, 1, p.sdesOnWord.data(), &len), &len);
  p.bye.resize(12), len = 12, finish(p.bye, s.BuildBYEPacket(ssrcs, 2, p.bye.data(), &len), &len);
  p.rr.resize(32), len = 32, finish(p.rr, s.BuildRRPacket(kMedia, &blocks[1], 1, p.rr.data(), &len), &len);
  p.nack.resize(16), len = 16, finish(p.nack, s.BuildRTPFBPacket(kSender, kMedia, 1, nackFci, 4, p.nack.data(), &len), &len);
  p.pli.resize(12), len = 12, finish(p.pli, s.BuildPSFBPacket(kSender, kMedia, 1, nullptr, 0, p.pli.data(), &len), &len);
  p.app.resize(20), len = 20, finish(p.app, s.BuildAPPPacket(kSender, 5, name, data, 8, p.app.data(), &len), &len);

  const unsigned char* parts[3] = {p.sr.data(), p.sdes.data(), p.bye.data()};
  const int lengths[3] = {static_cast<int>(p.sr.size()), static_cast<int>(p.sdes.size()), static_cast<int>(p.bye.size())};
  p.compound.resize(p.sr.size() + p.sdes.size() + p.bye.size());
  len = static_cast<int>(p.compound.size());
  finish(p.compound, s.BuildCompoundPacket(parts, lengths, 3, p.compound.data(), &len), &len);
  return p;
}

// What an RFC 3550 sender would have put in each length field: one less.
struct RfcLengths : ITevRTCPPacketSink {
  Bytes* out = nullptr;
  const unsigned char* base = nullptr;
  int OnRTCPPacket(const unsigned char* packet, int len) override {
    const std::size_t at = static_cast<std::size_t>(packet - base);
    const std::uint16_t words = static_cast<std::uint16_t>(len / 4 - 1);
    (*out)[at + 2] = static_cast<std::uint8_t>(words >> 8);
    (*out)[at + 3] = static_cast<std::uint8_t>(words);
    return 0;
  }
};

Bytes WithRfcLengths(ITevRTCPStack& s, const Bytes& packets) {
  Bytes out = packets;
  RfcLengths sink;
  sink.out = &out;
  sink.base = packets.data();
  EXPECT_EQ(s.SplitCompoundPacket(&sink, packets.data(), static_cast<int>(packets.size())), 0);
  return out;
}

class RtcpTsharkPeerTest : public RtcpStackTest {
 protected:
  void SetUp() override {
    RtcpStackTest::SetUp();
    if (!TsharkOnPath()) GTEST_SKIP() << "tshark is not on PATH";
    packets_ = BuildPackets(*stack_);
  }
  void TearDown() override {
    if (!path_.empty()) std::remove(path_.c_str());
  }

  // Writes the datagrams and dissects them; the verbose dissection goes
  // into the failure message when anything below fails.
  std::vector<TsharkFrame> Dissect(const std::vector<Bytes>& datagrams, const char* tag) {
    path_ = ScratchPath(std::string("rtcp_") + tag + ".pcap");
    EXPECT_TRUE(WriteFile(path_, MakeUdpPcap(datagrams, kPeerPort, kRtcpPort)));
    const TsharkRun run = RunTsharkFields(path_, kRtcpPort, kFields);
    EXPECT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.frames.size(), datagrams.size());
    return run.frames;
  }
  std::string Verbose() { return TsharkVerbose(path_, kRtcpPort); }

  Packets packets_;
  std::string path_;
};

void ExpectCleanTransport(const TsharkFrame& f) {
  EXPECT_EQ(f.at("ip.checksum.status"), Strings{"1"}) << "IPv4 header checksum";
  EXPECT_EQ(f.at("udp.checksum.status"), Strings{"1"}) << "UDP checksum";
}

void ExpectSenderReport(const TsharkFrame& f) {
  EXPECT_EQ(f.at("rtcp.senderssrc").at(0), Hex(kSender));
  EXPECT_EQ(f.at("rtcp.timestamp.ntp.msw"), Strings{Dec(kInfo.ntp_msw)});
  EXPECT_EQ(f.at("rtcp.timestamp.ntp.lsw"), Strings{Dec(kInfo.ntp_lsw)});
  EXPECT_EQ(f.at("rtcp.timestamp.rtp"), Strings{Dec(kInfo.rtp_timestamp)});
  EXPECT_EQ(f.at("rtcp.sender.packetcount"), Strings{Dec(kInfo.packet_count)});
  EXPECT_EQ(f.at("rtcp.sender.octetcount"), Strings{Dec(kInfo.octet_count)});
}

// Report blocks MakeBlock(first) ... in order, as tshark reads them.
void ExpectReportBlocks(const TsharkFrame& f, std::uint32_t first, std::uint32_t count) {
  Strings ssrc, fraction, cumulative, highest, jitter, lsr, dlsr;
  for (std::uint32_t i = first; i < first + count; ++i) {
    const rtcp_report_block_t b = MakeBlock(i);
    ssrc.push_back(Hex(b.ssrc));
    fraction.push_back(Dec(b.fraction_lost));
    cumulative.push_back(Dec(b.cumulative_lost));
    highest.push_back(Dec(b.highest_seq));
    jitter.push_back(Dec(b.jitter));
    lsr.push_back(Dec(b.lsr));
    dlsr.push_back(Dec(b.dlsr));
  }
  EXPECT_EQ(f.at("rtcp.rc"), Strings{Dec(count)});
  EXPECT_EQ(f.at("rtcp.ssrc.identifier"), ssrc);
  EXPECT_EQ(f.at("rtcp.ssrc.fraction"), fraction);
  EXPECT_EQ(f.at("rtcp.ssrc.cum_nr"), cumulative);
  EXPECT_EQ(f.at("rtcp.ssrc.ext_high"), highest);
  EXPECT_EQ(f.at("rtcp.ssrc.jitter"), jitter);
  EXPECT_EQ(f.at("rtcp.ssrc.lsr"), lsr);
  EXPECT_EQ(f.at("rtcp.ssrc.dlsr"), dlsr);
}

// No dissector complaint of any kind, and every length check passed.
void ExpectCleanFrames(const std::vector<TsharkFrame>& frames, const std::string& verbose) {
  for (const TsharkFrame& f : frames) {
    ExpectCleanTransport(f);
    EXPECT_TRUE(f.at("_ws.malformed").empty()) << verbose;
    EXPECT_TRUE(f.at("_ws.expert.message").empty()) << verbose;
    for (const std::string& check : f.at("rtcp.length_check")) EXPECT_EQ(check, "1") << "length check";
  }
}

// The frames of {compound, rr, nack, pli, app} read back field by field.
void ExpectEveryField(const std::vector<TsharkFrame>& frames, const Packets& p) {
  // SR + SDES + BYE in one datagram, split where the stack put the seams.
  const TsharkFrame& c = frames[0];
  EXPECT_EQ(c.at("rtcp.pt"), (Strings{"200", "202", "203"}));
  EXPECT_EQ(c.at("rtcp.length"),
            (Strings{Dec(p.sr.size() / 4 - 1), Dec(p.sdes.size() / 4 - 1), Dec(p.bye.size() / 4 - 1)}));
  EXPECT_EQ(c.at("rtcp.length_check").size(), 1u);
  ExpectSenderReport(c);
  EXPECT_EQ(c.at("rtcp.sc"), (Strings{"3", "2"}));
  EXPECT_EQ(c.at("rtcp.sdes.type"), (Strings{"1", "0", "2", "0", "6", "0"})) << "each item list ends";
  EXPECT_EQ(c.at("rtcp.sdes.text"), (Strings{"alice@127.0.0.1", "Alice B", "gst"}));
  // Report blocks, then the SDES chunk sources, then the BYE sources.
  const Strings ids = c.at("rtcp.ssrc.identifier");
  ASSERT_EQ(ids.size(), 7u);
  EXPECT_EQ(Strings(ids.begin(), ids.begin() + 2), (Strings{Hex(MakeBlock(1).ssrc), Hex(MakeBlock(2).ssrc)}));
  EXPECT_EQ(Strings(ids.begin() + 2, ids.end()),
            (Strings{Hex(kSender), Hex(kMedia), Hex(0x00C0FFEEu), Hex(kSender), Hex(kMedia)}));

  const TsharkFrame& rr = frames[1];
  EXPECT_EQ(rr.at("rtcp.pt"), Strings{"201"});
  EXPECT_EQ(rr.at("rtcp.senderssrc"), Strings{Hex(kMedia)});
  ExpectReportBlocks(rr, 2, 1);

  const TsharkFrame& nack = frames[2];
  EXPECT_EQ(nack.at("rtcp.pt"), Strings{"205"});
  EXPECT_EQ(nack.at("rtcp.rtpfb.fmt"), Strings{"1"});
  EXPECT_EQ(nack.at("rtcp.senderssrc"), Strings{Hex(kSender)});
  EXPECT_EQ(nack.at("rtcp.mediassrc"), Strings{Hex(kMedia)});
  EXPECT_EQ(nack.at("rtcp.rtpfb.nack_pid"), (Strings{"256", "257", "259"})) << "PID, then BLP bits 0 and 2";
  EXPECT_EQ(nack.at("rtcp.rtpfb.nack_blp"), Strings{"0x0005"});

  const TsharkFrame& pli = frames[3];
  EXPECT_EQ(pli.at("rtcp.pt"), Strings{"206"});
  EXPECT_EQ(pli.at("rtcp.psfb.fmt"), Strings{"1"});
  EXPECT_EQ(pli.at("rtcp.mediassrc"), Strings{Hex(kMedia)});

  const TsharkFrame& app = frames[4];
  EXPECT_EQ(app.at("rtcp.pt"), Strings{"204"});
  EXPECT_EQ(app.at("rtcp.app.subtype"), Strings{"5"});
  EXPECT_EQ(app.at("rtcp.app.name"), Strings{"TEV1"});
}

TEST_F(RtcpTsharkPeerTest, RfcPeerViewReadsEveryFieldWithoutWarnings) {
  const Packets& p = packets_;
  const std::vector<Bytes> datagrams = {WithRfcLengths(*stack_, p.compound), WithRfcLengths(*stack_, p.rr),
                                        WithRfcLengths(*stack_, p.nack),     WithRfcLengths(*stack_, p.pli),
                                        WithRfcLengths(*stack_, p.app)};
  const std::vector<TsharkFrame> frames = Dissect(datagrams, "rfc");
  ASSERT_EQ(frames.size(), 5u) << Verbose();
  ExpectCleanFrames(frames, Verbose());
  ExpectEveryField(frames, p);
}

TEST_F(RtcpTsharkPeerTest, RfcPeerViewReadsTheSenderReportBlocks) {
  const std::vector<TsharkFrame> frames = Dissect({WithRfcLengths(*stack_, packets_.sr)}, "sr");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].at("_ws.expert.message").empty()) << Verbose();
  ExpectSenderReport(frames[0]);
  ExpectReportBlocks(frames[0], 1, 2);
}

// A text that ends on a word boundary gets no null octet behind it, so even
// with RFC lengths tshark reads the next packet's header as an SDES item
// (type 130, length 203, from the BYE's first bytes), runs past the
// datagram and never sees the BYE.
TEST_F(RtcpTsharkPeerTest, RfcPeerViewReadsOnPastATextEndingOnAWord) {
  Bytes compound = packets_.sdesOnWord;
  compound.insert(compound.end(), packets_.bye.begin(), packets_.bye.end());
  const std::vector<TsharkFrame> frames = Dissect({WithRfcLengths(*stack_, compound)}, "onword");
  ASSERT_EQ(frames.size(), 1u);
  const TsharkFrame& f = frames[0];
  EXPECT_EQ(f.at("rtcp.pt"), Strings{"202"}) << Verbose();
  EXPECT_EQ(f.at("rtcp.sdes.text"), Strings{"ab"});
  EXPECT_EQ(f.at("rtcp.sdes.type"), (Strings{"1", "130"}));
  EXPECT_EQ(f.at("_ws.expert.message"), Strings{"Malformed Packet (Exception occurred)"});
}

// As built, every length field is one word more than an RFC 3550 peer
// expects: tshark reads the header's count back unchanged and then looks
// for 4 bytes past the packet, which it reports as an error.
TEST_F(RtcpTsharkPeerTest, AsBuiltEachPacketIsReadAsOneWordLonger) {
  const Packets& p = packets_;
  const std::vector<Bytes> alone = {p.sr, p.sdes, p.bye, p.rr, p.nack, p.pli, p.app};
  const std::vector<TsharkFrame> frames = Dissect(alone, "asbuilt");
  ASSERT_EQ(frames.size(), alone.size()) << Verbose();
  const Strings types = {"200", "202", "203", "201", "205", "206", "204"};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const TsharkFrame& f = frames[i];
    SCOPED_TRACE("packet type " + types[i]);
    ExpectCleanTransport(f);
    EXPECT_EQ(f.at("rtcp.pt"), Strings{types[i]});
    EXPECT_EQ(f.at("rtcp.length"), Strings{Dec(alone[i].size() / 4)});
    const Strings& experts = f.at("_ws.expert.message");
    ASSERT_EQ(experts.size(), 1u) << Verbose();
    RecordProperty("tshark_on_type_" + types[i], experts[0]);
    const std::string overrun = "Incorrect RTCP packet length information (expected " +
                                std::to_string(alone[i].size() + 4) + " bytes, found " +
                                std::to_string(alone[i].size()) + ")";
    EXPECT_TRUE(experts[0] == overrun || experts[0] == "Malformed Packet (Exception occurred)") << experts[0];
  }
  // The fields ahead of the missing word still read back.
  ExpectSenderReport(frames[0]);
  ExpectReportBlocks(frames[0], 1, 2);
  EXPECT_EQ(frames[1].at("rtcp.sdes.text"), (Strings{"alice@127.0.0.1", "Alice B", "gst"}));
  EXPECT_EQ(frames[2].at("rtcp.ssrc.identifier"), (Strings{Hex(kSender), Hex(kMedia)}));
  EXPECT_EQ(frames[4].at("rtcp.rtpfb.fmt"), Strings{"1"});
  EXPECT_EQ(frames[5].at("rtcp.psfb.fmt"), Strings{"1"});
}

// In a compound packet the SR swallows the first word of the SDES packet;
// what follows (an SSRC) does not look like an RTCP header, so tshark reads
// the SR alone and silently drops the SDES and BYE packets.
TEST_F(RtcpTsharkPeerTest, AsBuiltCompoundLosesAllButTheFirstPacket) {
  const std::vector<TsharkFrame> frames = Dissect({packets_.compound}, "compound");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].at("rtcp.pt"), Strings{"200"}) << Verbose();
  EXPECT_EQ(frames[0].at("rtcp.length"), Strings{Dec(packets_.sr.size() / 4)});
  EXPECT_TRUE(frames[0].at("rtcp.sdes.text").empty());
}

// ---- The RFC 3550 form, as built ---------------------------------------

class RtcpTsharkRfc3550Test : public RtcpTsharkPeerTest {
 protected:
  void SetUp() override {
    stack_ = MakeStack(Form::kRfc3550);
    RtcpTsharkPeerTest::SetUp();
  }
};

TEST_F(RtcpTsharkRfc3550Test, EveryPacketTypeReadsBackWithoutWarnings) {
  const Packets& p = packets_;
  const std::vector<TsharkFrame> frames = Dissect({p.compound, p.rr, p.nack, p.pli, p.app, p.sr, p.bye}, "rfc3550");
  ASSERT_EQ(frames.size(), 7u) << Verbose();
  ExpectCleanFrames(frames, Verbose());
  ExpectEveryField(frames, p);
  ExpectSenderReport(frames[5]);
  ExpectReportBlocks(frames[5], 1, 2);
  EXPECT_EQ(frames[6].at("rtcp.pt"), Strings{"203"});
  EXPECT_EQ(frames[6].at("rtcp.ssrc.identifier"), (Strings{Hex(kSender), Hex(kMedia)}));
}

// The text that ends on a word now has its null item behind it, and the
// BYE after it is found.
TEST_F(RtcpTsharkRfc3550Test, TextEndingOnAWordKeepsTheNextPacket) {
  Bytes compound = packets_.rr;
  for (const Bytes* part : {&packets_.sdesOnWord, &packets_.bye}) compound.insert(compound.end(), part->begin(), part->end());
  const std::vector<TsharkFrame> frames = Dissect({compound}, "rfc3550_onword");
  ASSERT_EQ(frames.size(), 1u);
  ExpectCleanFrames(frames, Verbose());
  const TsharkFrame& f = frames[0];
  EXPECT_EQ(f.at("rtcp.pt"), (Strings{"201", "202", "203"})) << Verbose();
  EXPECT_EQ(f.at("rtcp.sdes.type"), (Strings{"1", "0"}));
  EXPECT_EQ(f.at("rtcp.sdes.text"), Strings{"ab"});
}

// One datagram holding every type the stack builds, behind the SR that RFC
// 3550 wants first.
TEST_F(RtcpTsharkRfc3550Test, CompoundOfEveryTypeSplitsAtEverySeam) {
  const Packets& p = packets_;
  Bytes all;
  for (const Bytes* part : {&p.sr, &p.sdes, &p.app, &p.nack, &p.pli, &p.bye}) all.insert(all.end(), part->begin(), part->end());
  const std::vector<TsharkFrame> frames = Dissect({all}, "rfc3550_all");
  ASSERT_EQ(frames.size(), 1u);
  ExpectCleanFrames(frames, Verbose());
  const TsharkFrame& f = frames[0];
  EXPECT_EQ(f.at("rtcp.pt"), (Strings{"200", "202", "204", "205", "206", "203"})) << Verbose();
  EXPECT_EQ(f.at("rtcp.length"),
            (Strings{Dec(p.sr.size() / 4 - 1), Dec(p.sdes.size() / 4 - 1), Dec(p.app.size() / 4 - 1),
                     Dec(p.nack.size() / 4 - 1), Dec(p.pli.size() / 4 - 1), Dec(p.bye.size() / 4 - 1)}));
  EXPECT_EQ(f.at("rtcp.length_check"), Strings{"1"});
  ExpectSenderReport(f);
  EXPECT_EQ(f.at("rtcp.sdes.text"), (Strings{"alice@127.0.0.1", "Alice B", "gst"}));
  EXPECT_EQ(f.at("rtcp.app.name"), Strings{"TEV1"});
  EXPECT_EQ(f.at("rtcp.rtpfb.nack_pid"), (Strings{"256", "257", "259"}));
  EXPECT_EQ(f.at("rtcp.psfb.fmt"), Strings{"1"});
}

}  // namespace
}  // namespace tevrtp_test
