// Interoperability with GStreamer as a black box: its RFC 6184 payloader
// (rtph264pay: single NAL unit, STAP-A and FU-A packets) cuts an H.264
// stream that its encoder made, and the receiving session must hand back
// exactly the stream's NAL units in order, also when packets are lost and
// rebuilt from XOR or RS FEC packets that the sending session computes
// over GStreamer's packets. Skipped when gst-launch-1.0 or one of the
// elements is missing; with them all there, a pipeline that fails fails
// the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "annexb_units.h"
#include "framed_packets.h"
#include "receive_test_util.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"
#include "tev_rtp_session.h"

namespace rx_test {
namespace {

namespace fs = std::filesystem;

bool RunQuietly(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

// "type:size" per unit, for failure messages that can be read.
std::vector<std::string> Outline(const std::vector<Bytes>& units) {
  std::vector<std::string> outline;
  for (const Bytes& u : units) {
    outline.push_back(std::to_string(u.empty() ? -1 : (u[0] & 0x1F)) + ":" + std::to_string(u.size()));
  }
  return outline;
}

class GstInteropTest : public ::testing::Test {
 protected:
  // A missing program or element is the one reason to skip; with them all
  // there, pipelines that fail or give nothing are a failure of the suite.
  static void SetUpTestSuite() {
    if (!RunQuietly("command -v gst-launch-1.0")) {
      setup_ = new std::string("skip: gst-launch-1.0 not installed");
      return;
    }
    for (const char* element : {"videotestsrc", "openh264enc", "h264parse", "rtph264pay", "rtpstreampay", "filesink"}) {
      if (!RunQuietly(std::string("gst-inspect-1.0 ") + element)) {
        setup_ = new std::string(std::string("skip: GStreamer element ") + element + " not installed");
        return;
      }
    }
    dir_ = new fs::path(fs::temp_directory_path() / ("tevrtp-gst-" + std::to_string(std::random_device()())));
    fs::create_directories(*dir_);
    const std::string h264 = (*dir_ / "in.h264").string();
    const std::string encode =
        "gst-launch-1.0 -q videotestsrc num-buffers=30 pattern=ball ! video/x-raw,width=320,height=240 ! "
        "openh264enc ! h264parse ! video/x-h264,stream-format=byte-stream,alignment=au ! filesink location=" +
        h264;
    const std::string payload = "gst-launch-1.0 -q filesrc location=" + h264 +
                                " ! h264parse ! video/x-h264,stream-format=byte-stream,alignment=au ! rtph264pay "
                                "mtu=300 aggregate-mode=zero-latency pt=98 ! rtpstreampay ! filesink location=" +
                                (*dir_ / "framed.bin").string();
    for (const std::string* command : {&encode, &payload}) {
      if (!RunQuietly(*command)) {
        setup_ = new std::string("fail: " + *command);
        return;
      }
    }
    stream_ = new std::vector<Bytes>(tevrtp_test::SplitAnnexB(tevrtp_test::ReadFileBytes(h264)));
    packets_ = new std::vector<Bytes>(tevrtp_test::SplitFramed(tevrtp_test::ReadFileBytes(*dir_ / "framed.bin")));
    if (stream_->empty() || packets_->empty()) {
      setup_ = new std::string("fail: GStreamer gave " + std::to_string(stream_->size()) + " NAL units and " +
                               std::to_string(packets_->size()) + " RTP packets");
    }
  }
  static void TearDownTestSuite() {
    if (dir_ != nullptr) fs::remove_all(*dir_);
    delete dir_;
    delete stream_;
    delete packets_;
    delete setup_;
    dir_ = nullptr;
    stream_ = nullptr;
    packets_ = nullptr;
    setup_ = nullptr;
  }
  void SetUp() override {
    if (setup_ != nullptr && setup_->rfind("skip: ", 0) == 0) GTEST_SKIP() << setup_->substr(6);
    if (setup_ != nullptr) FAIL() << "GStreamer could not make the stream: " << setup_->substr(6);
    CreateTevRTPSession(&receiver_, &sink_, 0x77, 2);
    CreateTevRTPSession(&sender_, nullptr, 0x78, 2);
  }
  void TearDown() override {
    DestroyTevRTPSession(receiver_);
    DestroyTevRTPSession(sender_);
  }

  std::vector<Bytes> DeliveredUnits() const { return sink_.CompleteUnits(); }

  // Group g of the stream's packets as packet objects for the sender.
  std::vector<CTevRtpPacket> Group(std::size_t first, std::size_t n) const {
    std::vector<CTevRtpPacket> group(n);
    for (std::size_t i = 0; i < n; ++i) {
      Bytes copy = (*packets_)[first + i];
      group[i].from_buffer(copy.data(), static_cast<int>(copy.size()));
    }
    return group;
  }

  void ExpectStream() const {
    const std::vector<Bytes> got = DeliveredUnits();
    ASSERT_EQ(Outline(got), Outline(*stream_));
    EXPECT_TRUE(got == *stream_);
  }
  // A rebuilt packet goes out after the packets that arrived before its
  // repair, so with losses only the units themselves are compared, each
  // exactly once.
  void ExpectStreamInAnyOrder() const {
    std::vector<Bytes> got = DeliveredUnits();
    std::vector<Bytes> want = *stream_;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    ASSERT_EQ(Outline(got), Outline(want));
    EXPECT_TRUE(got == want);
  }

  static fs::path* dir_;
  static std::vector<Bytes>* stream_;
  static std::vector<Bytes>* packets_;
  static std::string* setup_;  // "skip: why" or "fail: why" when the stream could not be made
  RecordingSink sink_;
  ITevRTPSession* receiver_ = nullptr;
  ITevRTPSession* sender_ = nullptr;
};

fs::path* GstInteropTest::dir_ = nullptr;
std::string* GstInteropTest::setup_ = nullptr;
std::vector<Bytes>* GstInteropTest::stream_ = nullptr;
std::vector<Bytes>* GstInteropTest::packets_ = nullptr;

TEST_F(GstInteropTest, EveryNalUnitComesBackInOrder) {
  unsigned int now = 0;
  for (const Bytes& p : *packets_) Feed(*receiver_, p, now++);
  ExpectStream();
}

// Groups of four packets, one XOR FEC packet each, the third packet of
// every group lost.
TEST_F(GstInteropTest, LossesRepairedByXorFec) {
  unsigned int now = 0;
  for (std::size_t first = 0; first < packets_->size(); first += 4) {
    const std::size_t n = std::min<std::size_t>(4, packets_->size() - first);
    std::vector<CTevRtpPacket> group = Group(first, n);
    CRTPFECPacket fec;
    ASSERT_EQ(sender_->CreateXorFecPackets(group.data(), static_cast<int>(n), 0xF, &fec), 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (i != 2 || n < 3) Feed(*receiver_, (*packets_)[first + i], now++);
    }
    Feed(*receiver_, Bytes(fec.get_buffer(), fec.get_buffer() + fec.get_packet_size()), now++);
  }
  ExpectStreamInAnyOrder();
}

// Blocks of k = 4 with m = 2, the two middle packets of every block lost.
TEST_F(GstInteropTest, LossesRepairedByReedSolomonFec) {
  unsigned int now = 0;
  for (std::size_t first = 0; first + 4 <= packets_->size(); first += 4) {
    std::vector<CTevRtpPacket> block = Group(first, 4);
    CRTPRSPacket fec[2];
    ASSERT_EQ(sender_->CreateRsFecPackets(block.data(), 4, fec, 2), 0);
    Feed(*receiver_, (*packets_)[first], now++);
    Feed(*receiver_, (*packets_)[first + 3], now++);
    for (CRTPRSPacket& f : fec) Feed(*receiver_, Bytes(f.get_buffer(), f.get_buffer() + f.get_packet_size()), now++);
  }
  for (std::size_t i = packets_->size() / 4 * 4; i < packets_->size(); ++i) Feed(*receiver_, (*packets_)[i], now++);
  ExpectStreamInAnyOrder();
}

}  // namespace
}  // namespace rx_test
