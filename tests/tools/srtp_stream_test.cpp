// SRTP around a whole sending session with RS FEC: every datagram passes
// libsrtp2 on both sides, and what FEC rebuilds after losses comes back
// byte-identical.
#include <gtest/gtest.h>

#include <memory>

#include "media_receiver.h"
#include "media_sender.h"
#include "srtp_datagram.h"
#include "srtp_session.h"
#include "tev_rtp_session.h"
#include "wire_bytes.h"

namespace hostkit {
namespace {

constexpr uint32_t kMediaSsrc = 0x1234;
constexpr uint32_t kFecSsrc = 0x1235;

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};

Bytes Unit(uint8_t header, size_t size, size_t salt) {
  Bytes b(size);
  b[0] = header;
  for (size_t i = 1; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + salt);
  return b;
}

SrtpKey TestKey() {
  Bytes k(30);
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(0xA0 + i);
  return SrtpKey(SrtpSuite::kAesCm128HmacSha1_80, k);
}

TEST(SrtpStream, MediaAndFecPassAndLossesAreRebuilt) {
  ITevRTPSession* raw = nullptr;
  CreateTevRTPSession(&raw, nullptr, kMediaSsrc, 2);
  std::unique_ptr<ITevRTPSession, SessionDeleter> session(raw);
  ASSERT_NE(session, nullptr);
  SrtpSession tx, rx;
  std::string error;
  ASSERT_TRUE(tx.Open(TestKey(), error) && rx.Open(TestKey(), error)) << error;
  MediaReceiver receiver;
  ASSERT_TRUE(receiver.Open(0x9999, error)) << error;
  MediaSender sender(session.get(), 1200, FecScheme{FecScheme::Kind::kRs, 4, 2});
  // 80 frames of 3 units: well past the 128-packet replay window, with
  // media and FEC sequence numbers running side by side.
  std::vector<Bytes> nals;
  for (size_t f = 0; f < 80; ++f) {
    nals.push_back(Unit(0x09, 2, f));
    nals.push_back(Unit(0x41, 2500, f));
    nals.push_back(Unit(0x41, 700, f));
  }
  int64_t sent = 0, lost = 0;
  for (size_t f = 0; f < 80; ++f) {
    std::vector<Datagram> out;
    const uint32_t ts = static_cast<uint32_t>(f * 3600);
    ASSERT_TRUE(sender.SendAccessUnit(nals, AccessUnit{3 * f, 3}, ts, out, nullptr, error)) << error;
    for (size_t i = 0; i < out.size(); ++i) {
      Datagram& d = out[i];
      ASSERT_TRUE(ProtectDatagram(tx, kFecSsrc, d)) << "frame " << f << " datagram " << i;
      EXPECT_EQ(Read32(d.bytes.data() + 8), d.fec ? kFecSsrc : kMediaSsrc);
      sent += 1;
      // One media packet of every frame lost on the way: RS rebuilds it.
      if (i == f % 3 && !d.fec) {
        lost += 1;
        continue;
      }
      size_t len = d.bytes.size();
      ASSERT_EQ(rx.UnprotectRtp(d.bytes.data(), len), SrtpVerdict::kUnprotected) << "frame " << f;
      receiver.Input(d.bytes.data(), len, static_cast<uint32_t>(f * 40));
    }
    receiver.CloseFrame(ts);
  }
  EXPECT_EQ(tx.counts().protected_packets, sent);
  EXPECT_EQ(rx.counts().unprotected, sent - lost);
  EXPECT_EQ(rx.counts().dropped(), 0);
  ASSERT_EQ(receiver.frames().size(), 80u);
  for (size_t f = 0; f < 80; ++f) {
    const DeliveredFrame& frame = receiver.frames()[f];
    ASSERT_EQ(frame.size(), 3u) << "frame " << f;
    for (size_t u = 0; u < 3; ++u) EXPECT_EQ(frame[u].bytes, nals[3 * f + u]) << "frame " << f << " unit " << u;
  }
}

}  // namespace
}  // namespace hostkit
