// Interop: what the session packetizes, GStreamer's RFC 6184 depayloader
// (rtph264depay, run as a black box) must turn back into the same NAL
// units. The packets travel through a pcap file; the test is skipped when
// gst-launch-1.0 is not installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_path.h"
#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"

// The peer runs on the Linux build only.
#ifndef _WIN32

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void PutLE32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutLE16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A classic pcap file (Ethernet link type) of UDP datagrams to port 5004.
class PcapWriter {
 public:
  PcapWriter() {
    PutLE32(file_, 0xA1B2C3D4u);
    PutLE16(file_, 2);
    PutLE16(file_, 4);
    PutLE32(file_, 0);
    PutLE32(file_, 0);
    PutLE32(file_, 65535);
    PutLE32(file_, 1);
  }
  void Add(const CTevRtpPacket& p) {
    Bytes frame = {0x02, 0, 0, 0, 0, 2, 0x02, 0, 0, 0, 0, 1, 0x08, 0x00};
    const unsigned udpLen = 8 + static_cast<unsigned>(p.get_packet_size());
    frame.insert(frame.end(), {0x45, 0x00});
    Put16(frame, 20 + udpLen);
    frame.insert(frame.end(), {0, 0, 0x40, 0x00, 64, 17, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2});
    Put16(frame, 5004);
    Put16(frame, 5004);
    Put16(frame, udpLen);
    Put16(frame, 0);
    frame.insert(frame.end(), p.get_buffer(), p.get_buffer() + p.get_packet_size());
    ++count_;
    PutLE32(file_, 1000);
    PutLE32(file_, count_ * 1000);
    PutLE32(file_, static_cast<std::uint32_t>(frame.size()));
    PutLE32(file_, static_cast<std::uint32_t>(frame.size()));
    file_.insert(file_.end(), frame.begin(), frame.end());
  }
  void Save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file_.data()), static_cast<std::streamsize>(file_.size()));
  }

 private:
  Bytes file_;
  std::uint32_t count_ = 0;
};

Bytes Unit(std::uint8_t header, int len, int seed) {
  Bytes b(static_cast<std::size_t>(len));
  b[0] = header;
  // No 00 00 0x sequences, so that the byte stream has no false start codes.
  for (int i = 1; i < len; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 + (i * 13 + seed) % 250);
  return b;
}

TEST(GstreamerInterop, DepayloaderRebuildsSingleStapaAndFuaUnits) {
  if (std::system("command -v gst-launch-1.0 >/dev/null 2>&1") != 0) GTEST_SKIP() << "gst-launch-1.0 not installed";
  // A missing element skips; with them all there, a failing pipeline fails.
  for (const char* element : {"filesrc", "pcapparse", "rtph264depay", "filesink"}) {
    if (std::system((std::string("gst-inspect-1.0 ") + element + " >/dev/null 2>&1").c_str()) != 0) {
      GTEST_SKIP() << "GStreamer element " << element << " not installed";
    }
  }
  ITevRTPSession* session = nullptr;
  CreateTevRTPSession(&session, nullptr, 0x1234u, 2);
  ASSERT_NE(session, nullptr);
  PcapWriter pcap;
  Bytes expected;
  auto expect = [&](const Bytes& u) {
    expected.insert(expected.end(), {0, 0, 0, 1});
    expected.insert(expected.end(), u.begin(), u.end());
  };

  // Frame 1: an IDR slice in one packet.
  Bytes idr = Unit(0x65, 800, 1);
  CTevRtpPacket single;
  ASSERT_EQ(session->CreateSinglePacket(3000, 800, idr.data(), &single), 0);
  pcap.Add(single);
  expect(idr);
  // Frame 2: two slices aggregated into one STAP-A packet.
  Bytes a = Unit(0x41, 120, 2);
  Bytes b = Unit(0x01, 77, 3);
  int lens[2] = {120, 77};
  unsigned char* bufs[2] = {a.data(), b.data()};
  CTevRtpPacket stap;
  ASSERT_EQ(session->CreateStapaPacket(6000, 2, lens, bufs, &stap), 0);
  pcap.Add(stap);
  expect(a);
  expect(b);
  // Frame 3: one large slice over four FU-A packets.
  Bytes big = Unit(0x65, 4000, 4);
  CTevRtpPacket fua[4];
  ASSERT_EQ(session->CreateFuaPackets(9000, 4000, big.data(), 4, fua), 0);
  for (CTevRtpPacket& p : fua) pcap.Add(p);
  expect(big);
  DestroyTevRTPSession(session);

  const std::string in = tevrtp_test::ScratchPath("interop.pcap");
  const std::string out = tevrtp_test::ScratchPath("interop.h264");
  pcap.Save(in);
  std::remove(out.c_str());
  const std::string command =
      "gst-launch-1.0 -q filesrc location=" + in +
      " ! pcapparse ! 'application/x-rtp,media=video,clock-rate=90000,encoding-name=H264,payload=98'"
      " ! rtph264depay ! 'video/x-h264,stream-format=byte-stream,alignment=nal' ! filesink location=" +
      out + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream result(out, std::ios::binary);
  const Bytes got((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
  std::remove(in.c_str());
  std::remove(out.c_str());
  EXPECT_EQ(got, expected);
}

}  // namespace

#endif  // _WIN32
