// H.265 helpers shared by the interop tests: a session made for the codec,
// and the access units of a byte stream, for packetizing one at a time.
#ifndef TEVRTP_TESTS_H265_TEST_STREAMS_H
#define TEVRTP_TESTS_H265_TEST_STREAMS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "receive_test_util.h"
#include "tev_rtp_access_unit.h"
#include "tev_rtp_session.h"
#include "tev_rtp_session_options.h"

namespace rx_test {

inline ITevRTPSession* H265Session(ITevRTPSessionSink* sink) {
  TevRTPSessionOptions o;
  InitTevRTPSessionOptions(&o);
  o.codec = TEVRTP_CODEC_H265;
  o.sourceId = 0x265;
  ITevRTPSession* s = nullptr;
  EXPECT_EQ(CreateTevRTPSessionWithOptions(&s, sink, &o), 0);
  return s;
}

inline int H265Type(const Bytes& unit) { return unit.empty() ? -1 : (unit[0] >> 1) & 0x3F; }

// The access units of the stream: a new one opens at an access unit
// delimiter, a parameter set or prefix SEI, or a slice whose
// first_slice_segment_in_pic_flag is set, once the current one has a slice.
inline std::vector<std::vector<Bytes>> AccessUnits(const std::vector<Bytes>& units) {
  std::vector<std::vector<Bytes>> aus;
  bool slice_seen = false;
  for (const Bytes& u : units) {
    const int t = H265Type(u);
    const bool vcl = t >= 0 && t <= 31;
    const bool opens = (t >= 32 && t <= 35) || t == 39 || (vcl && u.size() > 2 && (u[2] & 0x80) != 0);
    if (aus.empty() || (opens && slice_seen)) {
      aus.emplace_back();
      slice_seen = false;
    }
    aus.back().push_back(u);
    slice_seen = slice_seen || vcl;
  }
  return aus;
}

// Each access unit through TevRTPPacketizeAccessUnit at mtu, 30 frames a
// second on the 90 kHz clock: the datagrams in order, empty when a call is
// refused.
inline std::vector<Bytes> PacketizeAccessUnits(ITevRTPSession* sender, const std::vector<std::vector<Bytes>>& aus,
                                               int mtu) {
  std::vector<Bytes> datagrams;
  for (std::size_t a = 0; a < aus.size(); ++a) {
    std::vector<Bytes> units = aus[a];
    std::vector<int> lens;
    std::vector<unsigned char*> bufs;
    for (Bytes& u : units) {
      lens.push_back(static_cast<int>(u.size()));
      bufs.push_back(u.data());
    }
    std::vector<CTevRtpPacket> packets(64);
    const int n = TevRTPPacketizeAccessUnit(sender, static_cast<unsigned>(3000 * a), static_cast<int>(units.size()),
                                            lens.data(), bufs.data(), mtu, packets.data(), 64);
    if (n <= 0) return {};
    for (int i = 0; i < n; ++i) {
      CTevRtpPacket& p = packets[static_cast<std::size_t>(i)];
      datagrams.emplace_back(p.get_buffer(), p.get_buffer() + p.get_packet_size());
    }
  }
  return datagrams;
}

}  // namespace rx_test

#endif  // TEVRTP_TESTS_H265_TEST_STREAMS_H
