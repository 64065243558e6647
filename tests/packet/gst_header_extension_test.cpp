// Header extension elements as GStreamer writes them, run as a black box:
// its payloader adds RFC 6051 64-bit NTP elements under the IDs that the
// caps name, in the one-byte form while every ID fits it and in the
// two-byte form when one does not (ID 20). Each of its packets must read
// back through the element calls, and rebuilding the extension from the
// elements found must give GStreamer's bytes exactly. Skipped when
// gst-launch-1.0 or one of the elements is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framed_packets.h"
#include "packet_test_util.h"
#include "tev_rtp_packet.h"

namespace {

namespace fs = std::filesystem;
using packet_test::Bytes;
using packet_test::PacketOf;

bool RunQuietly(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

// Raw video packets from rtpvrawpay with an NTP element under each ID.
std::vector<Bytes> GstPackets(const std::vector<int>& ids) {
  const fs::path file =
      fs::temp_directory_path() / ("tevrtp-gst-hdrext-" + std::to_string(std::random_device()()) + ".bin");
  std::string caps = "application/x-rtp";
  for (int id : ids) caps += ",extmap-" + std::to_string(id) + "=(string)urn:ietf:params:rtp-hdrext:ntp-64";
  const bool ok = RunQuietly(
      "gst-launch-1.0 -q videotestsrc num-buffers=4 ! video/x-raw,width=64,height=16,format=RGB ! "
      "rtpvrawpay mtu=400 ! '" + caps + "' ! rtpstreampay ! filesink location=" + file.string());
  std::vector<Bytes> packets = ok ? tevrtp_test::SplitFramed(tevrtp_test::ReadFileBytes(file)) : std::vector<Bytes>();
  fs::remove(file);
  return packets;
}

struct GstCase {
  const char* name;
  std::vector<int> ids;
  bool two_byte;
};

class GstHeaderExtension : public ::testing::TestWithParam<GstCase> {
 protected:
  void SetUp() override {
    if (!RunQuietly("command -v gst-launch-1.0") ||
        !RunQuietly("gst-inspect-1.0 rtpvrawpay && gst-inspect-1.0 rtphdrextntp64 && gst-inspect-1.0 rtpstreampay")) {
      GTEST_SKIP() << "GStreamer with rtpvrawpay, rtphdrextntp64 and rtpstreampay needed";
    }
  }
};

TEST_P(GstHeaderExtension, ElementsReadBackAndRebuildToTheSameBytes) {
  const GstCase& c = GetParam();
  const std::vector<Bytes> packets = GstPackets(c.ids);
  ASSERT_FALSE(packets.empty());
  int with_extension = 0;
  for (const Bytes& bytes : packets) {
    CTevRtpPacket gst(static_cast<int>(bytes.size()));
    gst.from_buffer(const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    if (!gst.get_extension_flag()) continue;
    ++with_extension;
    // The same packet without its extension, for the rebuild.
    const int header = gst.get_header_size();
    Bytes plain(bytes.begin(), bytes.begin() + 12);
    plain[0] &= static_cast<std::uint8_t>(~0x10);
    plain.insert(plain.end(), bytes.begin() + header, bytes.end());
    CTevRtpPacket rebuilt(static_cast<int>(bytes.size()));
    rebuilt.from_buffer(plain.data(), static_cast<int>(plain.size()));

    for (int id : c.ids) {
      SCOPED_TRACE("ID " + std::to_string(id));
      const unsigned char uid = static_cast<unsigned char>(id);
      unsigned char* data = nullptr;
      int len = 0;
      ASSERT_TRUE(gst.get_extension_element_data(uid, data, len));
      EXPECT_EQ(len, 8);  // a 64-bit NTP timestamp
      unsigned char* element = nullptr;
      int size = 0;
      const bool found = c.two_byte ? gst.get_twobyte_extension_element(uid, element, size)
                                    : gst.get_onebyte_extension_element(uid, element, size);
      ASSERT_TRUE(found);
      EXPECT_EQ(element + (c.two_byte ? 2 : 1), data);
      Bytes copy(element, element + size);
      const bool added = c.two_byte ? rebuilt.add_twobyte_extension_element(uid, copy.data(), size)
                                    : rebuilt.add_onebyte_extension_element(uid, copy.data(), size);
      ASSERT_TRUE(added);
    }
    EXPECT_EQ(PacketOf(rebuilt), bytes);
  }
  EXPECT_GT(with_extension, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GstHeaderExtension,
                         ::testing::Values(GstCase{"OneByteForm", {3, 5}, false},
                                           GstCase{"TwoByteFormForAnIdOver14", {20, 3}, true}),
                         [](const ::testing::TestParamInfo<GstCase>& info) { return info.param.name; });

}  // namespace
