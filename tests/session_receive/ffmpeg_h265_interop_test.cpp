// H.265 from a session to FFmpeg as a black box: FFmpeg's libx265 encodes
// a stream, an H.265 session packetizes it access unit by access unit, and
// FFmpeg, reading an SDP with H265/90000, must take every frame over UDP
// on the loopback and decode the stream without error. Skipped when ffmpeg
// or libx265 is missing, and on Windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "annexb_units.h"
#include "framed_packets.h"
#include "h265_test_streams.h"
#include "receive_test_util.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace rx_test {
namespace {

#ifndef _WIN32

namespace fs = std::filesystem;

constexpr int kFrames = 30;

bool RunQuietly(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// An even port whose pair (RTP, RTCP) is free on the loopback now.
int FreePortPair() {
  std::mt19937 rng(std::random_device{}());
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int port = 20000 + 2 * static_cast<int>(rng() % 10000);
    bool free = true;
    for (int p : {port, port + 1}) {
      const int fd = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in a = Loopback(p);
      free = free && fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
      if (fd >= 0) close(fd);
    }
    if (free) return port;
  }
  return -1;
}

TEST(FfmpegH265Interop, FfmpegTakesEveryFrameFromAnSdp) {
  if (!RunQuietly("command -v ffmpeg && command -v ss && ffmpeg -hide_banner -encoders | grep -q libx265")) {
    GTEST_SKIP() << "ffmpeg with libx265 needed";
  }
  const fs::path dir = fs::temp_directory_path() / ("tevrtp-ff265-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  const std::string in = (dir / "in.h265").string();
  ASSERT_TRUE(RunQuietly("ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=30 -frames:v " +
                         std::to_string(kFrames) + " -c:v libx265 -preset ultrafast -x265-params keyint=15:log-level=error "
                         "-f hevc -y " + in));
  const std::vector<Bytes> stream = tevrtp_test::SplitAnnexB(tevrtp_test::ReadFileBytes(in));
  const std::vector<std::vector<Bytes>> aus = AccessUnits(stream);
  ASSERT_EQ(aus.size(), static_cast<std::size_t>(kFrames));
  ITevRTPSession* sender = H265Session(nullptr);
  const std::vector<Bytes> datagrams = PacketizeAccessUnits(sender, aus, 1200);
  DestroyTevRTPSession(sender);
  ASSERT_FALSE(datagrams.empty());

  const int port = FreePortPair();
  ASSERT_GT(port, 0);
  const fs::path sdp = dir / "stream.sdp";
  std::ofstream(sdp) << "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=tevrtp\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                     << "m=video " << port << " RTP/AVP 98\r\na=rtpmap:98 H265/90000\r\n";
  const fs::path out = dir / "out.h265";
  const fs::path done = dir / "ffmpeg.done";
  // FFmpeg stops by itself after the last frame; a missing frame leaves it
  // waiting until the timeout, and the frame count tells.
  ASSERT_TRUE(RunQuietly(" (timeout 60 ffmpeg -v warning -protocol_whitelist file,udp,rtp -buffer_size 8388608 -i " +
                         sdp.string() + " -c copy -frames:v " + std::to_string(kFrames) + " -f hevc -y " +
                         out.string() + " > " + (dir / "ffmpeg.log").string() + " 2>&1; touch " + done.string() +
                         ") &"));
  // Bounded wait for its socket: until then the kernel would drop ours.
  ASSERT_TRUE(RunQuietly("for i in $(seq 200); do ss -Hlun 'sport = :" + std::to_string(port) +
                         "' | grep -q . && exit 0; sleep 0.05; done; exit 1"));
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to = Loopback(port);
  for (const Bytes& d : datagrams) {
    ASSERT_EQ(sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(d.size()));
  }
  close(fd);
  ASSERT_TRUE(RunQuietly("for i in $(seq 1300); do [ -e " + done.string() + " ] && exit 0; sleep 0.05; done; exit 1"));
  // Every source unit in order, and a decode without error.
  const std::vector<Bytes> got = tevrtp_test::SplitAnnexB(tevrtp_test::ReadFileBytes(out));
  std::size_t at = 0;
  for (const Bytes& u : got) {
    if (at < stream.size() && u == stream[at]) ++at;
  }
  EXPECT_EQ(at, stream.size());
  const fs::path yuv = dir / "out.yuv";
  EXPECT_TRUE(RunQuietly("ffmpeg -v error -xerror -i " + out.string() + " -f rawvideo -pix_fmt yuv420p -y " +
                         yuv.string()));
  EXPECT_EQ(fs::file_size(yuv), static_cast<std::uintmax_t>(kFrames) * 320 * 240 * 3 / 2);
  fs::remove_all(dir);
}

#endif  // _WIN32

}  // namespace
}  // namespace rx_test
