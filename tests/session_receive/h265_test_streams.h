// H.265 helpers shared by the interop tests: a session made for the codec,
// and the access units of a byte stream, for packetizing one at a time.
#ifndef TEVRTP_TESTS_H265_TEST_STREAMS_H
#define TEVRTP_TESTS_H265_TEST_STREAMS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "receive_test_util.h"
#include "rtp_rs_packet.h"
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

// Feeds media in blocks of k, each followed by the m RS packets the
// sender computes over it, without the block positions in lost; a short
// tail goes unprotected. False when the sender refuses a block.
inline bool FeedWithRsBlocks(ITevRTPSession& sender, ITevRTPSession& receiver, const std::vector<Bytes>& media,
                             int k, int m, const std::vector<int>& lost) {
  unsigned int now = 0;
  std::size_t first = 0;
  const std::size_t block_size = static_cast<std::size_t>(k);
  for (; first + block_size <= media.size(); first += block_size) {
    std::vector<CTevRtpPacket> block(block_size);
    for (std::size_t i = 0; i < block_size; ++i) {
      Bytes copy = media[first + i];
      block[i].from_buffer(copy.data(), static_cast<int>(copy.size()));
    }
    std::vector<CRTPRSPacket> fec(static_cast<std::size_t>(m));
    if (sender.CreateRsFecPackets(block.data(), k, fec.data(), m) != 0) return false;
    for (int i = 0; i < k; ++i) {
      if (std::find(lost.begin(), lost.end(), i) == lost.end()) Feed(receiver, media[first + i], now++);
    }
    for (CRTPRSPacket& f : fec) Feed(receiver, Bytes(f.get_buffer(), f.get_buffer() + f.get_packet_size()), now++);
  }
  for (; first < media.size(); ++first) Feed(receiver, media[first], now++);
  return true;
}

}  // namespace rx_test

#endif  // TEVRTP_TESTS_H265_TEST_STREAMS_H
