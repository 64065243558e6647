// The sending host's packetization and FEC over a real session: what goes
// on the wire for one access unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "codec_session.h"
#include "media_receiver.h"
#include "media_sender.h"
#include "rebuilt_estimate.h"
#include "tev_rtp_session.h"

namespace hostkit {
namespace {

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};

std::unique_ptr<ITevRTPSession, SessionDeleter> MakeSession(VideoCodec codec = VideoCodec::kH264) {
  return std::unique_ptr<ITevRTPSession, SessionDeleter>(CreateCodecSession(codec, nullptr, 0x1234));
}

Bytes Unit(uint8_t header, size_t size) {
  Bytes b(size, 0x5A);
  b[0] = header;
  for (size_t i = 1; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}

// The same roles in either codec: an H.264 header byte, or an H.265
// two-byte header of layer 0 and temporal id 0.
enum class Role { kAud, kSps, kPps, kIdr, kP };

Bytes Unit(VideoCodec codec, Role role, size_t size) {
  static const uint8_t kH264[] = {0x09, 0x67, 0x68, 0x65, 0x41};
  static const uint8_t kH265[] = {35, 33, 34, 19, 1};
  const size_t r = static_cast<size_t>(role);
  if (codec == VideoCodec::kH264) return Unit(kH264[r], size);
  Bytes b = Unit(static_cast<uint8_t>(kH265[r] << 1), size);
  b[1] = 0x01;
  return b;
}

// AUD + SPS + PPS aggregate, a 3000-byte IDR slice is fragmented, a
// 900-byte slice goes alone.
std::vector<Bytes> TestAccessUnit(VideoCodec codec) {
  return {Unit(codec, Role::kAud, 2 + (codec == VideoCodec::kH265 ? 1 : 0)), Unit(codec, Role::kSps, 20),
          Unit(codec, Role::kPps, 4), Unit(codec, Role::kIdr, 3000), Unit(codec, Role::kIdr, 900)};
}

std::string CodecSuffix(VideoCodec codec) { return codec == VideoCodec::kH265 ? "_h265" : ""; }

const VideoCodec kCodecs[] = {VideoCodec::kH264, VideoCodec::kH265};

unsigned PayloadType(const Bytes& d) { return d[1] & 0x7F; }
bool Marker(const Bytes& d) { return (d[1] & 0x80) != 0; }
uint16_t Seq(const Bytes& d) { return static_cast<uint16_t>(d[2] << 8 | d[3]); }

struct SendCase {
  std::string name;
  FecScheme fec;
  size_t mtu;
  std::vector<size_t> media_per_block;  // expected media packets of each block
  VideoCodec codec = VideoCodec::kH264;
};

class MediaSenderTest : public ::testing::TestWithParam<SendCase> {};

TEST_P(MediaSenderTest, BlocksOfMediaThenTheirFecWithOneMarker) {
  const SendCase& c = GetParam();
  auto session = MakeSession(c.codec);
  ASSERT_NE(session, nullptr);
  // 1 + FU count + 1 media packets.
  std::vector<Bytes> nals = TestAccessUnit(c.codec);
  MediaSender sender(session.get(), c.mtu, c.fec, c.codec);
  std::vector<Datagram> out;
  std::vector<MediaPacketInfo> info;
  std::string error;
  ASSERT_TRUE(sender.SendAccessUnit(nals, AccessUnit{0, nals.size()}, 9000, out, &info, error)) << error;

  std::vector<size_t> media_per_block;
  size_t media = 0, in_block = 0, markers = 0;
  uint16_t expected_seq = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const Bytes& d = out[i].bytes;
    ASSERT_GE(d.size(), 12u);
    if (!out[i].fec) {
      EXPECT_EQ(PayloadType(d), 98u);
      EXPECT_LE(d.size(), 12 + c.mtu) << "media packet " << i << " over the MTU";
      if (media > 0) {
        EXPECT_EQ(Seq(d), expected_seq) << "media sequence numbers run on";
      }
      expected_seq = static_cast<uint16_t>(Seq(d) + 1);
      markers += Marker(d) ? 1 : 0;
      ++media;
      ++in_block;
      continue;
    }
    EXPECT_EQ(PayloadType(d), c.fec.kind == FecScheme::Kind::kXor ? 110u : 111u);
    if (in_block > 0) media_per_block.push_back(in_block);
    in_block = 0;
  }
  EXPECT_EQ(media, info.size());
  EXPECT_EQ(markers, 1u) << "only the access unit's last packet carries the marker";
  size_t last_media = out.size();
  while (last_media > 0 && out[last_media - 1].fec) --last_media;
  ASSERT_GT(last_media, 0u);
  EXPECT_TRUE(Marker(out[last_media - 1].bytes)) << "the marker is on the last media packet";
  EXPECT_EQ(media_per_block, c.media_per_block);
  EXPECT_EQ(sender.totals().media_packets, static_cast<int64_t>(media));
  EXPECT_EQ(sender.totals().fec_packets, static_cast<int64_t>(out.size() - media));
}

// The H.265 header sizes (a two-byte aggregation header, three FU bytes)
// give the same packet counts for these units.
std::vector<SendCase> SendCases() {
  std::vector<SendCase> cases;
  for (VideoCodec codec : kCodecs) {
    const std::string s = CodecSuffix(codec);
    // 1200: STAP-A, 3 fragments, single = 5 packets.
    cases.push_back(SendCase{"none_1200" + s, FecScheme{}, 1200, {}, codec});
    cases.push_back(SendCase{"xor2_1200" + s, FecScheme{FecScheme::Kind::kXor, 2, 1}, 1200, {2, 2, 1}, codec});
    cases.push_back(SendCase{"rs3_2_1200" + s, FecScheme{FecScheme::Kind::kRs, 3, 2}, 1200, {3, 2}, codec});
    // 500: STAP-A, 7 fragments, 2 fragments for the 900-byte slice = 10.
    cases.push_back(SendCase{"rs10_4_500" + s, FecScheme{FecScheme::Kind::kRs, 10, 4}, 500, {10}, codec});
    cases.push_back(SendCase{"xor24_500" + s, FecScheme{FecScheme::Kind::kXor, 24, 1}, 500, {10}, codec});
    // 8000: everything fits; the 3000- and 900-byte slices aggregate too.
    cases.push_back(SendCase{"rs1_1_8000" + s, FecScheme{FecScheme::Kind::kRs, 1, 1}, 8000, {1}, codec});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Settings, MediaSenderTest, ::testing::ValuesIn(SendCases()),
                         [](const ::testing::TestParamInfo<SendCase>& i) { return i.param.name; });

TEST(MediaSender, FragmentsCoverTheirUnitInOrder) {
  auto session = MakeSession();
  ASSERT_NE(session, nullptr);
  std::vector<Bytes> nals = {Unit(0x65, 3000)};
  MediaSender sender(session.get(), 1200, FecScheme{});
  std::vector<Datagram> out;
  std::vector<MediaPacketInfo> info;
  std::string error;
  ASSERT_TRUE(sender.SendAccessUnit(nals, AccessUnit{0, 1}, 0, out, &info, error)) << error;
  ASSERT_EQ(info.size(), 3u);
  for (size_t k = 0; k < info.size(); ++k) {
    EXPECT_EQ(info[k].kind, PacketKind::kFuA);
    EXPECT_EQ(info[k].unit_seq, info[0].seq);
    EXPECT_EQ(info[k].covers, std::min<size_t>(3000, 1000 * (k + 1)));
  }
  // The session's cut: 999, 1000 and 1000 unit bytes behind the two FU bytes.
  EXPECT_EQ(out[0].bytes.size(), 12u + 2 + 999);
  EXPECT_EQ(out[2].bytes.size(), 12u + 2 + 1000);
}

TEST(MediaSender, H265FragmentsCarryThePayloadAndFuHeaders) {
  auto session = MakeSession(VideoCodec::kH265);
  ASSERT_NE(session, nullptr);
  std::vector<Bytes> nals = {Unit(VideoCodec::kH265, Role::kIdr, 3000)};
  MediaSender sender(session.get(), 1200, FecScheme{}, VideoCodec::kH265);
  std::vector<Datagram> out;
  std::vector<MediaPacketInfo> info;
  std::string error;
  ASSERT_TRUE(sender.SendAccessUnit(nals, AccessUnit{0, 1}, 0, out, &info, error)) << error;
  ASSERT_EQ(out.size(), 3u);
  // Cuts of 1000 bytes of the unit, its two header bytes in the first: 998,
  // 1000 and 1000 unit bytes behind the payload header (type 49, the
  // unit's layer and temporal id) and the FU header (S, E, type 19).
  const uint8_t fu_headers[] = {0x80 | 19, 19, 0x40 | 19};
  for (size_t k = 0; k < out.size(); ++k) {
    const Bytes& d = out[k].bytes;
    ASSERT_EQ(d.size(), 12u + 3 + (k == 0 ? 998 : 1000)) << "fragment " << k;
    EXPECT_EQ(d[12], 49 << 1);
    EXPECT_EQ(d[13], 0x01);
    EXPECT_EQ(d[14], fu_headers[k]) << "fragment " << k;
    EXPECT_EQ(d[15], nals[0][k == 0 ? 2 : 1000 * k]) << "fragment " << k << " starts at its cut";
    EXPECT_EQ(info[k].covers, std::min<size_t>(3000, 1000 * (k + 1)));
  }
}

class ReceiverLoopbackTest : public ::testing::TestWithParam<VideoCodec> {};

TEST_P(ReceiverLoopbackTest, ReceiverGetsTheUnitsBack) {
  // Loopback through a receiver session: everything sent arrives or is
  // rebuilt, so every unit comes back byte-identical and in order.
  const VideoCodec codec = GetParam();
  auto session = MakeSession(codec);
  ASSERT_NE(session, nullptr);
  std::vector<Bytes> nals = TestAccessUnit(codec);
  MediaSender sender(session.get(), 1200, FecScheme{FecScheme::Kind::kRs, 3, 2}, codec);
  std::vector<Datagram> out;
  std::string error;
  ASSERT_TRUE(sender.SendAccessUnit(nals, AccessUnit{0, nals.size()}, 3600, out, nullptr, error)) << error;
  MediaReceiver receiver;
  ASSERT_TRUE(receiver.Open(0x9999, error, codec)) << error;
  for (size_t i = 0; i < out.size(); ++i) {
    // The aggregation packet and the middle fragment of the IDR slice are
    // lost: RS rebuilds both.
    if (i != 0 && i != 2) receiver.Input(out[i].bytes.data(), out[i].bytes.size(), 100);
  }
  receiver.CloseFrame(3600);
  ASSERT_EQ(receiver.frames().size(), 1u);
  const DeliveredFrame& f = receiver.frames()[0];
  ASSERT_EQ(f.size(), nals.size());
  for (size_t i = 0; i < nals.size(); ++i) {
    EXPECT_EQ(f[i].bytes, nals[i]) << "unit " << i;
    EXPECT_TRUE(f[i].complete);
  }
  EXPECT_EQ(receiver.late_units(), 0);
}

INSTANTIATE_TEST_SUITE_P(Codecs, ReceiverLoopbackTest, ::testing::ValuesIn(kCodecs),
                         [](const ::testing::TestParamInfo<VideoCodec>& i) {
                           return i.param == VideoCodec::kH265 ? std::string("h265") : std::string("h264");
                         });

}  // namespace
}  // namespace hostkit

namespace hostkit {
namespace {

TEST_P(ReceiverLoopbackTest, EstimateRebuiltCountsLostPacketsWhoseBytesWereDelivered) {
  const VideoCodec codec = GetParam();
  // Two access units; the first loses a fragment in the middle of its big
  // slice and its aggregation packet, both rebuilt by RS; the second loses
  // two packets of one block of 2 + 1 parity and cannot be rebuilt.
  auto session = MakeSession(codec);
  ASSERT_NE(session, nullptr);
  std::vector<Bytes> nals = {Unit(codec, Role::kAud, 2),  Unit(codec, Role::kSps, 20), Unit(codec, Role::kPps, 4),
                             Unit(codec, Role::kIdr, 3000), Unit(codec, Role::kAud, 2),  Unit(codec, Role::kP, 1000),
                             Unit(codec, Role::kP, 1100)};
  std::vector<Datagram> first, second;
  std::string error;
  MediaSender rs(session.get(), 1200, FecScheme{FecScheme::Kind::kRs, 4, 2}, codec);
  ASSERT_TRUE(rs.SendAccessUnit(nals, AccessUnit{0, 4}, 0, first, nullptr, error)) << error;
  MediaSender weak(session.get(), 1200, FecScheme{FecScheme::Kind::kRs, 2, 1}, codec);
  ASSERT_TRUE(weak.SendAccessUnit(nals, AccessUnit{4, 3}, 3600, second, nullptr, error)) << error;
  // first: STAP-A, 3 fragments, 2 RS; second: AUD and P1 in one STAP-A
  // (1007 bytes; H.265: 1008), P2 alone, 1 RS. The walk over the lost
  // fragment reads the codec's FU header.
  ASSERT_EQ(first.size(), 6u);
  ASSERT_EQ(second.size(), 3u);
  MediaReceiver receiver;
  ASSERT_TRUE(receiver.Open(0x4242, error, codec)) << error;
  const std::vector<size_t> lost_first = {0, 2};
  for (size_t i = 0; i < first.size(); ++i) {
    if (std::find(lost_first.begin(), lost_first.end(), i) == lost_first.end()) {
      receiver.Input(first[i].bytes.data(), first[i].bytes.size(), 10);
    }
  }
  receiver.Input(second[2].bytes.data(), second[2].bytes.size(), 50);  // only the parity
  receiver.CloseFrame(0);
  receiver.CloseFrame(3600);
  const uint32_t base = first[0].seq;
  const uint32_t expected = static_cast<uint32_t>(static_cast<uint16_t>(second[1].seq - base)) + 1;
  EXPECT_EQ(EstimateRebuilt(receiver, base, expected), 2);
}

}  // namespace
}  // namespace hostkit
