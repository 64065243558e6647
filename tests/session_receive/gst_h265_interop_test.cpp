// H.265 interoperability with GStreamer as a black box, both ways: its
// RFC 7798 payloader (rtph265pay) cuts a stream its x265 encoder made, at
// three MTUs, and an H.265 session must hand back exactly the stream's NAL
// units in order, also when packets are lost and rebuilt from RS packets;
// and the packets an H.265 session builds from that stream must be
// depayloaded by rtph265depay and decoded, every frame. Skipped when
// gst-launch-1.0 or one of the elements is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "annexb_units.h"
#include "framed_packets.h"
#include "h265_test_streams.h"
#include "receive_test_util.h"
#include "rtp_rs_packet.h"
#include "tev_rtp_access_unit.h"
#include "tev_rtp_session.h"
#include "tev_rtp_session_options.h"

namespace rx_test {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 30;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
const int kMtus[] = {300, 800, 1400};

bool RunQuietly(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

class GstH265Interop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!RunQuietly("command -v gst-launch-1.0") ||
        !RunQuietly("for e in x265enc h265parse rtph265pay rtph265depay avdec_h265 rtpstreampay rtpstreamdepay; "
                    "do gst-inspect-1.0 $e || exit 1; done")) {
      return;
    }
    dir_ = new fs::path(fs::temp_directory_path() / ("tevrtp-gst265-" + std::to_string(std::random_device()())));
    fs::create_directories(*dir_);
    const std::string h265 = (*dir_ / "in.h265").string();
    const std::string caps = " ! h265parse ! video/x-h265,stream-format=byte-stream,alignment=au ! ";
    if (!RunQuietly("gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(kFrames) +
                    " pattern=ball ! video/x-raw,width=" + std::to_string(kWidth) + ",height=" +
                    std::to_string(kHeight) + " ! x265enc speed-preset=ultrafast tune=zerolatency key-int-max=15" +
                    caps + "filesink location=" + h265)) {
      return;
    }
    packets_ = new std::map<int, std::vector<Bytes>>();
    for (int mtu : kMtus) {
      const fs::path framed = *dir_ / ("framed" + std::to_string(mtu) + ".bin");
      if (!RunQuietly("gst-launch-1.0 -q filesrc location=" + h265 + caps + "rtph265pay mtu=" + std::to_string(mtu) +
                      " pt=98 aggregate-mode=zero-latency ! rtpstreampay ! filesink location=" + framed.string())) {
        return;
      }
      (*packets_)[mtu] = tevrtp_test::SplitFramed(tevrtp_test::ReadFileBytes(framed));
    }
    stream_ = new std::vector<Bytes>(tevrtp_test::SplitAnnexB(tevrtp_test::ReadFileBytes(h265)));
  }
  static void TearDownTestSuite() {
    if (dir_ != nullptr) fs::remove_all(*dir_);
    delete dir_;
    delete stream_;
    delete packets_;
    dir_ = nullptr;
    stream_ = nullptr;
    packets_ = nullptr;
  }
  void SetUp() override {
    if (stream_ == nullptr || stream_->empty()) GTEST_SKIP() << "GStreamer with x265enc and rtph265pay needed";
    receiver_ = H265Session(&sink_);
  }
  void TearDown() override { DestroyTevRTPSession(receiver_); }

  std::vector<Bytes> DeliveredUnits() const { return sink_.CompleteUnits(); }

  static fs::path* dir_;
  static std::vector<Bytes>* stream_;
  static std::map<int, std::vector<Bytes>>* packets_;
  RecordingSink sink_;
  ITevRTPSession* receiver_ = nullptr;
};

fs::path* GstH265Interop::dir_ = nullptr;
std::vector<Bytes>* GstH265Interop::stream_ = nullptr;
std::map<int, std::vector<Bytes>>* GstH265Interop::packets_ = nullptr;

// At each MTU the payloader uses single NAL unit packets, aggregation
// packets for the small parameter sets, and fragmentation units.
TEST_F(GstH265Interop, EveryNalUnitComesBackInOrderAtThreeMtus) {
  for (int mtu : kMtus) {
    SCOPED_TRACE("mtu " + std::to_string(mtu));
    DestroyTevRTPSession(receiver_);
    sink_.got.clear();
    receiver_ = H265Session(&sink_);
    const std::vector<Bytes>& packets = packets_->at(mtu);
    ASSERT_FALSE(packets.empty());
    unsigned int now = 0;
    for (const Bytes& p : packets) Feed(*receiver_, p, now++);
    EXPECT_TRUE(DeliveredUnits() == *stream_) << DeliveredUnits().size() << " units, " << stream_->size()
                                              << " in the stream";
  }
}

// Blocks of k = 4 with m = 2 over GStreamer's packets at the smallest MTU,
// where most units are fragmented: the two middle packets of every block
// are lost and rebuilt.
TEST_F(GstH265Interop, LossesInsideFragmentedUnitsRepairedByRs) {
  ITevRTPSession* sender = H265Session(nullptr);
  const std::vector<Bytes>& packets = packets_->at(300);
  ASSERT_TRUE(FeedWithRsBlocks(*sender, *receiver_, packets, 4, 2, {1, 2}));
  DestroyTevRTPSession(sender);
  // A rebuilt packet goes out after those that arrived before its repair:
  // the units are compared as a whole, each exactly once.
  std::vector<Bytes> got = DeliveredUnits();
  std::vector<Bytes> want = *stream_;
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
}

// The session's packets of each access unit (TevRTPPacketizeAccessUnit,
// marker on the last), depayloaded by rtph265depay and decoded: every
// frame comes out, and the depayloaded stream holds the source's units.
TEST_F(GstH265Interop, TevrtpPacketsAreDepayloadedAndDecodedByGstreamer) {
  ITevRTPSession* sender = H265Session(nullptr);
  const std::vector<std::vector<Bytes>> aus = AccessUnits(*stream_);
  ASSERT_EQ(aus.size(), static_cast<std::size_t>(kFrames));
  const std::vector<Bytes> datagrams = PacketizeAccessUnits(sender, aus, 1200);
  ASSERT_FALSE(datagrams.empty());
  Bytes framed;
  for (const Bytes& d : datagrams) {
    framed.push_back(static_cast<std::uint8_t>(d.size() >> 8));
    framed.push_back(static_cast<std::uint8_t>(d.size()));
    framed.insert(framed.end(), d.begin(), d.end());
  }
  DestroyTevRTPSession(sender);
  const fs::path in = *dir_ / "tevrtp.bin";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(framed.data()),
                                            static_cast<std::streamsize>(framed.size()));
  const std::string depay = "gst-launch-1.0 -q filesrc location=" + in.string() +
                            " ! 'application/x-rtp-stream,media=video,clock-rate=90000,encoding-name=H265,"
                            "payload=98' ! rtpstreamdepay ! rtph265depay ! ";
  const fs::path yuv = *dir_ / "out.yuv";
  ASSERT_TRUE(RunQuietly(depay + "h265parse ! avdec_h265 ! videoconvert ! video/x-raw,format=I420 ! filesink location=" +
                         yuv.string()));
  EXPECT_EQ(fs::file_size(yuv), static_cast<std::uintmax_t>(kFrames) * kWidth * kHeight * 3 / 2);
  const fs::path es = *dir_ / "out.h265";
  ASSERT_TRUE(RunQuietly(depay + "video/x-h265,stream-format=byte-stream ! filesink location=" + es.string()));
  std::vector<Bytes> got = tevrtp_test::SplitAnnexB(tevrtp_test::ReadFileBytes(es));
  // The depayloader may add parameter sets of its own; every unit of the
  // source must be there, in order.
  std::size_t at = 0;
  for (const Bytes& u : got) {
    if (at < stream_->size() && u == (*stream_)[at]) ++at;
  }
  EXPECT_EQ(at, stream_->size());
}

}  // namespace
}  // namespace rx_test
