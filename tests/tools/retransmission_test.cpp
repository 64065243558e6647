// Retransmission through the programs' plumbing: the SDP that announces
// it, and a resent packet that the library's repair objects bring back and
// the receiving session takes like any other.
#include <gtest/gtest.h>

#include <memory>

#include "media_receiver.h"
#include "media_sender.h"
#include "repair_host.h"
#include "rtp_header.h"
#include "sdp.h"
#include "tev_rtp_session.h"

namespace hostkit {
namespace {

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

TEST(H265Sdp, SaysH265AndCarriesTheFirstOfEachParameterSet) {
  // RFC 7798 section 7.1: H265/90000, sprop-vps, sprop-sps and sprop-pps
  // in base64 of the whole units, headers included; a second SPS and the
  // slices are not parameters. Without parameter sets there is no fmtp
  // line, and H.264's packetization-mode never appears.
  const std::vector<Bytes> nals = {{0x46, 0x01, 0x50},       {0x40, 0x01, 0x0C}, {0x42, 0x01, 0x01, 0x01},
                                   {0x42, 0x01, 0x02},       {0x44, 0x01, 0xC1}, {0x26, 0x01, 0xAF}};
  const std::string sdp = MakeSdp("127.0.0.1", 5004, nals, "", true, VideoCodec::kH265);
  EXPECT_NE(sdp.find("m=video 5004 RTP/AVP 98 99\r\na=rtpmap:98 H265/90000\r\n"
                     "a=fmtp:98 sprop-vps=QAEM;sprop-sps=QgEBAQ==;sprop-pps=RAHB\r\na=rtcp-fb:98 nack\r\n"),
            std::string::npos)
      << sdp;
  const std::string bare = MakeSdp("127.0.0.1", 5004, {{0x26, 0x01, 0xAF}}, "", false, VideoCodec::kH265);
  EXPECT_EQ(bare.substr(bare.find("a=rtpmap")), "a=rtpmap:98 H265/90000\r\n") << bare;
  EXPECT_EQ(sdp.find("H264"), std::string::npos);
  EXPECT_EQ(sdp.find("packetization-mode"), std::string::npos);
}

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};

TEST(Retransmission, AResentPacketGoesThroughTheReceiverLikeAnyOther) {
  ITevRTPSession* raw = nullptr;
  CreateTevRTPSession(&raw, nullptr, 0x1111, 2);
  std::unique_ptr<ITevRTPSession, SessionDeleter> session(raw);
  ASSERT_NE(session, nullptr);
  Bytes slice(3000, 0x37);
  slice[0] = 0x65;
  std::vector<Bytes> nals = {slice};
  MediaSender sender(session.get(), 1200, FecScheme{});
  std::vector<Datagram> out;
  std::string error;
  ASSERT_TRUE(sender.SendAccessUnit(nals, AccessUnit{0, 1}, 3600, out, nullptr, error)) << error;
  ASSERT_EQ(out.size(), 3u);
  tev_repair_sender_config_t sc = RepairSenderConfig();
  sc.media_ssrc = 0x1111;
  sc.rtx_ssrc = 0xBEEF;
  sc.nack = 1;
  sc.latency_ms = 1000;
  RepairSender history = MakeRepairSender(sc);
  ASSERT_TRUE(history);
  NoteSent(*history, out, 0);
  tev_repair_receiver_config_t rc = RepairReceiverConfig("rx");
  rc.own_ssrc = 0x2222;
  rc.nack = 1;
  rc.frame_wait_ms = 1000;
  RepairReceiver repair = MakeRepairReceiver(rc);
  ASSERT_TRUE(repair);

  MediaReceiver receiver;
  ASSERT_TRUE(receiver.Open(0x2222, error)) << error;
  Bytes unused;
  for (size_t i : {0u, 2u}) {  // the middle fragment is lost
    receiver.Input(out[i].bytes.data(), out[i].bytes.size(), 20);
    Unwrap(*repair, out[i].bytes.data(), out[i].bytes.size(), 20000, unused);
  }
  const std::vector<Bytes> nack = TakeRtcp(*repair, 20000);
  ASSERT_EQ(nack.size(), 1u);
  ASSERT_EQ(history->OnReceivedRtcp(nack[0].data(), static_cast<int>(nack[0].size()), 40000, 0), 0);
  const std::vector<Datagram> rtx = TakeResends(*history, 40000);
  ASSERT_EQ(rtx.size(), 1u);
  EXPECT_EQ(rtx[0].bytes[1] & 0x7F, kRtxPayloadType);
  Bytes original;
  ASSERT_TRUE(Unwrap(*repair, rtx[0].bytes.data(), rtx[0].bytes.size(), 60000, original));
  EXPECT_EQ(original, out[1].bytes);
  ASSERT_TRUE(receiver.InputResent(original.data(), original.size(), 60));
  receiver.CloseFrame(3600);
  ASSERT_EQ(receiver.frames().size(), 1u);
  ASSERT_EQ(receiver.frames()[0].size(), 1u);
  EXPECT_EQ(receiver.frames()[0][0].bytes, slice);
  EXPECT_TRUE(receiver.frames()[0][0].complete);
  EXPECT_EQ(receiver.media_received(), 2) << "the resent copy is not the channel's";
  EXPECT_EQ(receiver.resent_received(), 1);
  EXPECT_EQ(CountersOf(*repair).lost, 1);
  EXPECT_EQ(CountersOf(*repair).recovered, 1);
}

}  // namespace
}  // namespace hostkit
