// Retransmission on the wire and through the sessions: RFC 4588 RTX
// packets, RFC 4585 generic NACKs built and read through the RTCP stack, the
// sender's bounded history, and a resent packet that the receiving session
// takes like any other.
#include <gtest/gtest.h>

#include <memory>

#include "media_receiver.h"
#include "media_sender.h"
#include "rtcp_feedback.h"
#include "rtx_history.h"
#include "rtx_packet.h"
#include "sdp.h"
#include "tev_rtcp_stack.h"
#include "tev_rtp_session.h"

namespace hostkit {
namespace {

// V=2, X=1, CC=1, M=1, PT 98, seq 0x1234, ts 0x01020304, SSRC 0xAABBCCDD,
// CSRC 0x11223344, extension profile 0xBEDE with one word, payload 3 bytes.
const Bytes kOriginal = {0x91, 0xE2, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD,
                         0x11, 0x22, 0x33, 0x44, 0xBE, 0xDE, 0x00, 0x01, 0x10, 0x7F, 0x00, 0x00,
                         0x65, 0x88, 0x99};
// RFC 4588 section 4: the same header with PT 99, the RTX sequence number
// 0x0007 and SSRC 0x0000BEEF, marker and timestamp kept; then the OSN
// 0x1234 and the original payload.
const Bytes kRtx = {0x91, 0xE3, 0x00, 0x07, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0xBE, 0xEF,
                    0x11, 0x22, 0x33, 0x44, 0xBE, 0xDE, 0x00, 0x01, 0x10, 0x7F, 0x00, 0x00,
                    0x12, 0x34, 0x65, 0x88, 0x99};

// Bytes 0 to 23 of kOriginal are the header with its CSRC and extension, so the OSN belongs at
// offset 24, not at 12. In front of it only byte 1, the sequence number and the SSRC change: 0xE2
// (marker and 98) becomes 0xE3 (marker and 99).
TEST(RtxPacket, OriginalSequenceNumberFirstThenThePayload) {
  EXPECT_EQ(BuildRtxPacket(kOriginal, 7, kRtxPayloadType, 0xBEEF), kRtx);
  Bytes back;
  // An RTX packet carries neither the original payload type nor the original SSRC, so the caller
  // has to pass both. Of the three replaced fields, only the sequence number can be restored from
  // the packet itself.
  ASSERT_TRUE(UnwrapRtxPacket(kRtx.data(), kRtx.size(), 98, 0xAABBCCDD, back));
  EXPECT_EQ(back, kOriginal);
  uint16_t osn = 0;
  ASSERT_TRUE(RtxOriginalSeq(kRtx.data(), kRtx.size(), osn));
  EXPECT_EQ(osn, 0x1234);
}

TEST(RtxPacket, RefusesWhatCannotHoldAHeaderAndAnOsn) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The cuts follow the layout of kRtx: fixed header up to byte 11, CSRC in 12 to 15, extension
  // header in 16 to 19, extension body in 20 to 23, OSN in 24 and 25. Each part is thus missing or
  // incomplete at least once.
  const Case cases[] = {
      {"empty", {}},
      {"short fixed header", Bytes(kRtx.begin(), kRtx.begin() + 11)},
      {"CSRC list cut", Bytes(kRtx.begin(), kRtx.begin() + 14)},
      {"extension header cut", Bytes(kRtx.begin(), kRtx.begin() + 18)},
      {"extension body cut", Bytes(kRtx.begin(), kRtx.begin() + 22)},
      {"no OSN", Bytes(kRtx.begin(), kRtx.begin() + 24)},
      {"half an OSN", Bytes(kRtx.begin(), kRtx.begin() + 25)},
  };
  for (const Case& c : cases) {
    // Declared anew for each case, so the emptiness check below speaks for this refusal alone.
    Bytes out;
    EXPECT_FALSE(UnwrapRtxPacket(c.bytes.data(), c.bytes.size(), 98, 1, out)) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
  // An original without a whole header gives no RTX packet.
  EXPECT_TRUE(BuildRtxPacket(Bytes(kOriginal.begin(), kOriginal.begin() + 22), 1, kRtxPayloadType, 1).empty());
  // The shortest RTX packet: a bare header and the OSN; its payload is empty.
  Bytes out;
  // 0x80 means no CSRC and no extension, so the OSN 0xABCD sits right after the 12 header bytes.
  // Unwrapping moves it into the sequence number field and drops its two bytes: 14 bytes in, 12
  // out.
  const Bytes bare = {0x80, 99, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xAB, 0xCD};
  ASSERT_TRUE(UnwrapRtxPacket(bare.data(), bare.size(), 98, 5, out));
  EXPECT_EQ(out, (Bytes{0x80, 98, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0, 0, 5}));
}

TEST(RtxSdp, NamesTheRtxPayloadTypeAndNackFeedbackOnlyWithRetransmission) {
  // RFC 4588 section 8.6 and RFC 4585 section 4.2, after the H.264 lines.
  const std::string plain = MakeSdp("127.0.0.1", 5004, {});
  const std::string with = MakeSdp("127.0.0.1", 5004, {}, "", true);
  const std::string head =
      "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=tevrtp-send\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n";
  const std::string h264 = "a=rtpmap:98 H264/90000\r\na=fmtp:98 packetization-mode=1\r\n";
  EXPECT_EQ(plain, head + "m=video 5004 RTP/AVP 98\r\n" + h264);
  EXPECT_EQ(with, head + "m=video 5004 RTP/AVP 98 99\r\n" + h264 +
                      "a=rtcp-fb:98 nack\r\na=rtpmap:99 rtx/90000\r\na=fmtp:99 apt=98\r\n");
  // With a crypto attribute the profile turns into RTP/SAVP, and the a=crypto line has to stand
  // directly under its m= line.
  const std::string secured = MakeSdp("::1", 5004, {}, "1 AES_CM_128_HMAC_SHA1_80 inline:k", true);
  EXPECT_NE(secured.find("m=video 5004 RTP/SAVP 98 99\r\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:k\r\n"),
            std::string::npos)
      << secured;
  EXPECT_NE(secured.find("a=fmtp:99 apt=98\r\n"), std::string::npos) << secured;
}

TEST(GenericNack, PidAndBitmaskAcrossTheWrap) {
  // RFC 4585 6.2.1: 65534 with 65535 (bit 0), 0 (bit 1) and 5 (bit 6);
  // 40 on its own.
  const Bytes fci = PackGenericNack({40, 0, 65535, 5, 65534, 0});
  // The list comes in unsorted and with 0 twice. The first entry starts at 65534 although 0, 5 and
  // 40 are smaller numbers, because order is counted across the wrap. Bit n means PID + n + 1, so
  // bit 6 gives 65534 + 7, which wraps to 5. 40 lies beyond the 16 bits and opens a second entry
  // with an empty mask.
  EXPECT_EQ(fci, (Bytes{0xFF, 0xFE, 0x00, 0x43, 0x00, 0x28, 0x00, 0x00}));
  EXPECT_EQ(UnpackGenericNack(fci.data(), fci.size()), (std::vector<uint16_t>{65534, 65535, 0, 5, 40}));
  EXPECT_TRUE(UnpackGenericNack(fci.data(), 3).empty()) << "a partial entry is no entry";
  std::vector<uint16_t> many;
  // A step of 20 is wider than the 16 numbers a mask covers, so each of the 200 numbers would need
  // an entry of its own and the list reaches the cap.
  for (uint16_t s = 0; s < 4000; s += 20) many.push_back(s);
  EXPECT_EQ(PackGenericNack(many).size(), kMaxNackEntries * 4) << "capped";
}

struct StackDeleter {
  void operator()(ITevRTCPStack* s) const { DestroyTevRTCPStack(s); }
};

TEST(GenericNack, TravelsInACompoundAndReachesTheSenderOfThatSource) {
  ITevRTCPStack* raw = nullptr;
  CreateTevRTCPStack(&raw);
  // The pointer is owned before it is checked, so a failing assertion further down still destroys
  // the stack.
  std::unique_ptr<ITevRTCPStack, StackDeleter> stack(raw);
  ASSERT_NE(stack, nullptr);
  const Bytes nack = BuildNackCompound(stack.get(), 0x22, 0x11, {7, 9, 30}, "rx");
  ASSERT_FALSE(nack.empty());
  FeedbackReader sender(stack.get(), 0x11);
  ASSERT_TRUE(sender.Read(nack.data(), nack.size()));
  EXPECT_EQ(sender.TakeNacks(), (std::vector<uint16_t>{7, 9, 30}));
  // Taking the list empties it, so one NACK is not answered twice.
  EXPECT_TRUE(sender.TakeNacks().empty());
  EXPECT_EQ(sender.figures().cname, "rx");
  FeedbackReader other(stack.get(), 0x99);
  // Read still succeeds on a well-formed compound meant for another source; the filter by SSRC
  // shows only in the empty list.
  ASSERT_TRUE(other.Read(nack.data(), nack.size()));
  EXPECT_TRUE(other.TakeNacks().empty()) << "a NACK about another source";
  EXPECT_TRUE(BuildNackCompound(stack.get(), 0x22, 0x11, {}, "rx").empty());

  const Bytes rr = BuildReceiverReport(stack.get(), 0x22, 0x11, ReportFigures{}, "rx",
                                       {BuildLossRunsApp(stack.get(), 0x22, LossRuns{12, 4})});
  ASSERT_TRUE(sender.Read(rr.data(), rr.size()));
  ASSERT_TRUE(sender.has_loss_runs());
  EXPECT_EQ(sender.loss_runs().lost, 12u);
  EXPECT_EQ(sender.loss_runs().runs, 4u);
}

Bytes MediaPacket(uint16_t seq) {
  Bytes b = {0x80, 98, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0, 1, 0, 0, 0, 9, 0x41};
  return b;
}

TEST(RtxHistory, BoundedByCountAndAge) {
  RtxHistory h(0xBEEF, 4, 1000);
  // Runs from 65530 over the wrap to 3, ten packets in all. The condition has to be != because
  // 65530 < 4 is false from the start. The limit of 4 leaves 0, 1, 2 and 3.
  for (uint16_t s = 65530; s != 4; ++s) h.Remember(MediaPacket(s), 10);
  EXPECT_EQ(h.size(), 4u);
  EXPECT_TRUE(h.Resend(65533, 20, 0).empty()) << "given way to newer packets";
  EXPECT_EQ(h.unknown(), 1);
  const Bytes rtx = h.Resend(1, 20, 0);
  // The 13 bytes of MediaPacket and the two of the OSN, which follow the 12-byte header.
  ASSERT_EQ(rtx.size(), 15u);
  EXPECT_EQ(rtx[12], 0x00);
  EXPECT_EQ(rtx[13], 0x01);
  // Sequence number 1 was last resent at 20. With a minimum gap of 10, a request at 25 gets
  // nothing and one at 40 is answered.
  EXPECT_TRUE(h.Resend(1, 25, 10).empty()) << "asked again before the answer could arrive";
  EXPECT_FALSE(h.Resend(1, 40, 10).empty());
  // Stored at 10 and asked for at 1011, the packet is 1001 old against a limit of 1000. All four
  // entries share that age, so the history is empty afterwards.
  EXPECT_TRUE(h.Resend(2, 1011, 0).empty()) << "older than any deadline";
  EXPECT_EQ(h.size(), 0u);
  EXPECT_EQ(h.resent(), 2);
}

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};

TEST(Retransmission, AResentPacketGoesThroughTheReceiverLikeAnyOther) {
  ITevRTPSession* raw = nullptr;
  CreateTevRTPSession(&raw, nullptr, 0x1111, 2);
  std::unique_ptr<ITevRTPSession, SessionDeleter> session(raw);
  ASSERT_NE(session, nullptr);
  // 0x65 is the H.264 header byte of an IDR slice. 3000 bytes against a limit of 1200 take three
  // datagrams, which gives a middle fragment to lose.
  Bytes slice(3000, 0x37);
  slice[0] = 0x65;
  std::vector<Bytes> nals = {slice};
  MediaSender sender(session.get(), 1200, FecScheme{});
  std::vector<Datagram> out;
  std::string error;
  ASSERT_TRUE(sender.SendAccessUnit(nals, AccessUnit{0, 1}, 3600, out, nullptr, error)) << error;
  ASSERT_EQ(out.size(), 3u);
  RtxHistory history(0xBEEF, kRtxHistoryPackets, 1000000);
  history.RememberSent(out, 0);

  MediaReceiver receiver;
  ASSERT_TRUE(receiver.Open(0x2222, error)) << error;
  receiver.Input(out[0].bytes.data(), out[0].bytes.size(), 20, 1800);
  receiver.Input(out[2].bytes.data(), out[2].bytes.size(), 20, 1800);  // the middle fragment is lost
  const std::vector<Datagram> rtx = history.Answer({out[1].seq}, 60000, 0);
  ASSERT_EQ(rtx.size(), 1u);
  EXPECT_EQ(rtx[0].bytes[1] & 0x7F, kRtxPayloadType);
  // The copy goes in before CloseFrame, so the gap is filled by the time the frame is closed.
  ASSERT_TRUE(receiver.InputResent(rtx[0].bytes.data(), rtx[0].bytes.size(), 60));
  receiver.CloseFrame(3600);
  ASSERT_EQ(receiver.frames().size(), 1u);
  ASSERT_EQ(receiver.frames()[0].size(), 1u);
  EXPECT_EQ(receiver.frames()[0][0].bytes, slice);
  EXPECT_TRUE(receiver.frames()[0][0].complete);
  EXPECT_EQ(receiver.media_received(), 2) << "the resent copy is not the channel's";
  EXPECT_EQ(receiver.resent_received(), 1);
  // A repaired packet still counts as lost, so the figure describes the channel and not what was
  // delivered.
  EXPECT_EQ(receiver.stats().lost(), 1);
}

}  // namespace
}  // namespace hostkit
