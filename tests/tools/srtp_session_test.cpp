// The SRTP wrapper of the host kit: keys from their inline form, round
// trips under every suite, and what a receiver refuses before the session.
#include <gtest/gtest.h>

#include <srtp2/srtp.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "annexb.h"
#include "base64.h"
#include "scratch_path.h"
#include "sdp.h"
#include "srtp_key.h"
#include "srtp_session.h"

namespace hostkit {
namespace {

// Fixed test keys: 30 bytes 0x00..0x1d, 28 bytes 0x40..0x5b, and another 30.
Bytes Sequence(uint8_t first, size_t n) {
  Bytes b(n);
  // The cast lets values wrap past 0xFF: for sequence number 1000 the payload starts at 0xE8 and
  // returns to 0x00 after 24 bytes.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// The length follows the suite, 30 bytes for the AES-CM suites and 28 for GCM. Two calls with the
// same arguments give the same key, which is how both ends of a Pair come to agree; another first
// byte gives a key that does not match.
SrtpKey KeyFor(SrtpSuite suite, uint8_t first = 0) {
  return SrtpKey(suite, Sequence(first, SrtpKeySaltLength(suite)));
}

// A 12-byte header without CSRC or extension, then a payload that starts at the low byte of the
// sequence number, so neighbouring packets differ in content. A payload of 0 leaves the bare
// header.
Bytes RtpPacket(uint16_t seq, uint32_t ssrc, size_t payload = 100) {
  Bytes p = {0x80, 98, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0x10, 0,
             static_cast<uint8_t>(ssrc >> 24), static_cast<uint8_t>(ssrc >> 16), static_cast<uint8_t>(ssrc >> 8),
             static_cast<uint8_t>(ssrc)};
  Bytes body = Sequence(static_cast<uint8_t>(seq), payload);
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

// An RTCP receiver report without blocks (RFC 3550 section 6.4.2).
Bytes RtcpPacket(uint32_t ssrc) {
  // The length field counts 32-bit words less one, so 1 stands for these 8 bytes.
  return {0x80, 201, 0, 1, static_cast<uint8_t>(ssrc >> 24), static_cast<uint8_t>(ssrc >> 16),
          static_cast<uint8_t>(ssrc >> 8), static_cast<uint8_t>(ssrc)};
}

constexpr uint32_t kSsrc = 0x11223344;

// A sending and a receiving session joined by hand: Sent protects a packet with tx, and Hear
// passes bytes to rx. Both sessions keep their stream state for the life of the object, so the
// verdict on a packet depends on what was heard before it. An rx_key other than 0 gives the
// receiver a different key.
class Pair {
 public:
  explicit Pair(SrtpSuite suite, uint8_t rx_key = 0) {
    std::string error;
    // The second Open runs only if the first succeeded, so the error text belongs to the session
    // that failed.
    ok_ = tx.Open(KeyFor(suite), error) && rx.Open(KeyFor(suite, rx_key), error);
    error_ = error;
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  Bytes Sent(uint16_t seq, uint32_t ssrc = kSsrc) {
    Bytes p = RtpPacket(seq, ssrc);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(tx.ProtectRtp(p));
    return p;
  }
  // The packet is taken by value because unprotecting works in place. The caller keeps its wire
  // bytes and can present them again, as the replay and bit-flip tests do. UnprotectRtp shortens
  // len to the plain size, and plain is filled whatever the verdict, so check the verdict before
  // using it.
  SrtpVerdict Hear(Bytes p, Bytes* plain = nullptr) {
    size_t len = p.size();
    const SrtpVerdict v = rx.UnprotectRtp(p.data(), len);
    p.resize(len);
    if (plain != nullptr) *plain = p;
    return v;
  }

  SrtpSession tx, rx;

 private:
  bool ok_ = false;
  std::string error_;
};

// Whether this build of libsrtp2 has the suite's cipher at all, asked of
// libsrtp2 itself rather than of the wrapper under test: the AES counter
// mode suites are in every build, AES-GCM only in one built with a crypto
// library (OpenSSL, NSS).
bool LibraryOffers(SrtpSuite suite) {
  if (suite != SrtpSuite::kAeadAes128Gcm) return true;
  if (srtp_init() != srtp_err_status_ok) return true;  // not a missing suite: let the test fail
  srtp_policy_t p{};
  srtp_crypto_policy_set_aes_gcm_128_16_auth(&p.rtp);
  srtp_crypto_policy_set_aes_gcm_128_16_auth(&p.rtcp);
  p.ssrc.type = ssrc_any_inbound;
  unsigned char key[SRTP_AES_GCM_128_KEY_LEN_WSALT] = {};
  p.key = key;
  srtp_t ctx = nullptr;
  const bool offered = srtp_create(&ctx, &p) == srtp_err_status_ok;
  if (ctx != nullptr) srtp_dealloc(ctx);
  return offered;
}

// A pair that does not open is skipped only for a suite this libsrtp2 lacks;
// any other refusal is the wrapper's fault.
void SkipOrFail(const Pair& pair, SrtpSuite suite) {
  if (!LibraryOffers(suite)) GTEST_SKIP() << "libsrtp2 lacks " << SrtpSuiteName(suite) << ": " << pair.error();
  FAIL() << "the pair did not open: " << pair.error();
}

struct SuiteCase {
  SrtpSuite suite;
  size_t rtp_tag;
};

class SrtpSuiteTest : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(SrtpSuiteTest, RtpAndRtcpComeBackByteForByte) {
  Pair pair(GetParam().suite);
  if (!pair.ok()) return SkipOrFail(pair, GetParam().suite);
  const Bytes plain = RtpPacket(1000, kSsrc);
  Bytes wire = plain;
  ASSERT_TRUE(pair.tx.ProtectRtp(wire));
  ASSERT_EQ(wire.size(), plain.size() + GetParam().rtp_tag);
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 12, wire.begin())) << "the header stays in the clear";
  EXPECT_FALSE(std::equal(plain.begin() + 12, plain.end(), wire.begin() + 12)) << "the payload is encrypted";
  Bytes back;
  EXPECT_EQ(pair.Hear(wire, &back), SrtpVerdict::kUnprotected);
  EXPECT_EQ(back, plain);

  const Bytes report = RtcpPacket(kSsrc + 1);
  Bytes rtcp = report;
  ASSERT_TRUE(pair.tx.ProtectRtcp(rtcp));
  EXPECT_GT(rtcp.size(), report.size() + 4);
  size_t len = rtcp.size();
  EXPECT_EQ(pair.rx.UnprotectRtcp(rtcp.data(), len), SrtpVerdict::kUnprotected);
  rtcp.resize(len);
  EXPECT_EQ(rtcp, report);
  EXPECT_EQ(pair.tx.counts().protected_packets, 2);
  EXPECT_EQ(pair.rx.counts().unprotected, 2);
}

TEST_P(SrtpSuiteTest, AnyFlippedBitDropsThatPacketOnly) {
  Pair pair(GetParam().suite);
  if (!pair.ok()) return SkipOrFail(pair, GetParam().suite);
  ASSERT_EQ(pair.Hear(pair.Sent(1)), SrtpVerdict::kUnprotected);
  uint16_t seq = 2;
  // A bit in the sequence number, in the timestamp, in the payload and in
  // the tag (0: the last byte).
  for (size_t pos : {size_t{3}, size_t{6}, size_t{40}, size_t{0}}) {
    Bytes wire = pair.Sent(seq);
    const size_t at = pos == 0 ? wire.size() - 1 : pos;
    wire[at] ^= 0x04;
    EXPECT_EQ(pair.Hear(wire), SrtpVerdict::kTampered) << "bit flipped at byte " << at;
    wire[at] ^= 0x04;
    EXPECT_EQ(pair.Hear(wire), SrtpVerdict::kUnprotected) << "the true packet still passes";
    ++seq;
  }
  EXPECT_EQ(pair.rx.counts().tampered, 4);
  EXPECT_EQ(pair.rx.counts().wrong_key, 0);
}

INSTANTIATE_TEST_SUITE_P(Suites, SrtpSuiteTest,
                         ::testing::Values(SuiteCase{SrtpSuite::kAesCm128HmacSha1_80, 10},
                                           SuiteCase{SrtpSuite::kAesCm128HmacSha1_32, 4},
                                           SuiteCase{SrtpSuite::kAeadAes128Gcm, 16}));

TEST(SrtpReceive, ReplayedPacketsAreDropped) {
  Pair pair(SrtpSuite::kAesCm128HmacSha1_80);
  ASSERT_TRUE(pair.ok()) << pair.error();
  const Bytes first = pair.Sent(500);
  ASSERT_EQ(pair.Hear(first), SrtpVerdict::kUnprotected);
  EXPECT_EQ(pair.Hear(first), SrtpVerdict::kReplayed) << "the same packet again";
  // Far behind the replay window (128 packets): refused as too old.
  for (uint16_t s = 501; s < 800; ++s) ASSERT_EQ(pair.Hear(pair.Sent(s)), SrtpVerdict::kUnprotected);
  // The highest number heard is now 799, which puts 500 at 299 behind it. Too old and already seen
  // share one verdict.
  EXPECT_EQ(pair.Hear(first), SrtpVerdict::kReplayed);
  EXPECT_EQ(pair.rx.counts().replayed, 2);
  // The first packet and the 299 from 501 to 799.
  EXPECT_EQ(pair.rx.counts().unprotected, 300);
}

TEST(SrtpReceive, WrongKeyPassesNothing) {
  Pair pair(SrtpSuite::kAesCm128HmacSha1_80, 0x80);
  ASSERT_TRUE(pair.ok()) << pair.error();
  // No packet ever authenticates on this stream, so the verdict stays kWrongKey to the end and
  // does not turn into kTampered.
  for (uint16_t s = 0; s < 20; ++s) EXPECT_EQ(pair.Hear(pair.Sent(s)), SrtpVerdict::kWrongKey);
  EXPECT_EQ(pair.rx.counts().wrong_key, 20);
  EXPECT_EQ(pair.rx.counts().unprotected, 0);
  EXPECT_EQ(pair.rx.counts().dropped(), 20);
}

TEST(SrtpReceive, UnprotectedAndMalformedDatagramsAreDropped) {
  Pair pair(SrtpSuite::kAesCm128HmacSha1_80);
  ASSERT_TRUE(pair.ok()) << pair.error();
  EXPECT_EQ(pair.Hear(RtpPacket(7, kSsrc)), SrtpVerdict::kWrongKey) << "plain RTP on a stream not yet heard";
  // From here on the receiver knows the stream, which changes the verdict on the next plain packet
  // from kWrongKey to kTampered.
  ASSERT_EQ(pair.Hear(pair.Sent(8)), SrtpVerdict::kUnprotected);
  EXPECT_EQ(pair.Hear(RtpPacket(9, kSsrc)), SrtpVerdict::kTampered) << "plain RTP injected into a stream";
  Bytes bad_version = pair.Sent(10);
  // The top two bits hold the RTP version; 0x40 makes it 1 in a packet that was properly
  // protected.
  bad_version[0] = 0x40;
  const struct {
    const char* name;
    Bytes bytes;
  } malformed[] = {
      {"empty", {}},
      {"shorter than a header", {0x80, 98, 0, 1, 0}},
      {"a header and no tag", RtpPacket(11, kSsrc, 0)},
      {"version 1", bad_version},
  };
  for (const auto& m : malformed) EXPECT_EQ(pair.Hear(m.bytes), SrtpVerdict::kMalformed) << m.name;
  size_t len = 3;
  uint8_t rtcp[3] = {0x80, 201, 0};
  EXPECT_EQ(pair.rx.UnprotectRtcp(rtcp, len), SrtpVerdict::kMalformed);
  // The four datagrams of the table and the short RTCP one.
  EXPECT_EQ(pair.rx.counts().malformed, 5);
  EXPECT_EQ(pair.Hear(pair.Sent(12)), SrtpVerdict::kUnprotected) << "the stream goes on";
}

// A datagram too short for a header and its tag is malformed whatever its
// header says: a runt must not pass as a replay because it names a packet
// already heard, nor reach libsrtp2 at all.
TEST_P(SrtpSuiteTest, RuntsAreMalformedWhateverTheyName) {
  Pair pair(GetParam().suite);
  if (!pair.ok()) return SkipOrFail(pair, GetParam().suite);
  const Bytes heard = pair.Sent(40);
  ASSERT_EQ(pair.Hear(heard), SrtpVerdict::kUnprotected);
  const size_t rtp_min = 12 + GetParam().rtp_tag;
  const struct {
    const char* name;
    Bytes bytes;
  } runts[] = {
      {"a packet heard, cut to one byte short of a tag", Bytes(heard.begin(), heard.begin() + rtp_min - 1)},
      {"a packet heard, cut to its header", Bytes(heard.begin(), heard.begin() + 12)},
      {"a new packet, cut to one byte short of a tag",
       [&] { Bytes p = pair.Sent(41); p.resize(rtp_min - 1); return p; }()},
      {"a header of a stranger and a byte", [] { Bytes p = RtpPacket(9, 0x55667788, 1); return p; }()},
  };
  for (const auto& r : runts) EXPECT_EQ(pair.Hear(r.bytes), SrtpVerdict::kMalformed) << r.name;
  EXPECT_EQ(pair.rx.counts().malformed, 4);
  EXPECT_EQ(pair.rx.counts().replayed, 0);
  // SRTCP: a header, the E flag and index, and the tag.
  const size_t rtcp_min = 8 + 4 + (GetParam().suite == SrtpSuite::kAeadAes128Gcm ? 16u : 10u);
  Bytes rtcp = RtcpPacket(kSsrc);
  ASSERT_TRUE(pair.tx.ProtectRtcp(rtcp));
  ASSERT_EQ(rtcp.size(), rtcp_min + 0) << "an empty RR protected is exactly the shortest SRTCP packet";
  size_t len = rtcp.size() - 1;
  Bytes cut = rtcp;
  EXPECT_EQ(pair.rx.UnprotectRtcp(cut.data(), len), SrtpVerdict::kMalformed);
  len = rtcp.size();
  EXPECT_EQ(pair.rx.UnprotectRtcp(rtcp.data(), len), SrtpVerdict::kUnprotected);
}

// RTCP in the clear is RTCP from a sender without this key: wrong key (or
// tampering on a stream that has authenticated), never malformed.
TEST(SrtpReceive, PlainRtcpCountsAsWrongKeyOrTampered) {
  Pair pair(SrtpSuite::kAesCm128HmacSha1_80);
  ASSERT_TRUE(pair.ok()) << pair.error();
  // RR with one report block and SDES CNAME: long enough to carry a tag.
  Bytes rr = {0x81, 201, 0, 7, 0x0B, 0xAD, 0xF0, 0x0D};
  rr.resize(8 + 24, 0x5A);
  const Bytes sdes = {0x81, 202, 0, 3, 0x0B, 0xAD, 0xF0, 0x0D, 1, 3, 'a', 'b', 'c', 0, 0, 0};
  rr.insert(rr.end(), sdes.begin(), sdes.end());
  for (uint8_t last : {0x00, 0x80, 0xFF}) {  // the E flag either way
    Bytes plain = rr;
    plain.back() = last;
    plain[plain.size() - 4] = last;
    size_t len = plain.size();
    EXPECT_EQ(pair.rx.UnprotectRtcp(plain.data(), len), SrtpVerdict::kWrongKey) << int(last);
  }
  Bytes genuine = RtcpPacket(0x0BADF00D);
  ASSERT_TRUE(pair.tx.ProtectRtcp(genuine));
  size_t len = genuine.size();
  ASSERT_EQ(pair.rx.UnprotectRtcp(genuine.data(), len), SrtpVerdict::kUnprotected);
  Bytes again = rr;
  len = again.size();
  EXPECT_EQ(pair.rx.UnprotectRtcp(again.data(), len), SrtpVerdict::kTampered);
  EXPECT_EQ(pair.rx.counts().malformed, 0);
}

TEST(SrtpSessionOpen, RefusesAKeyOfTheWrongLength) {
  SrtpSession s;
  std::string error;
  // 30 bytes suit the AES-CM suites, but GCM needs 28.
  EXPECT_FALSE(s.Open(SrtpKey(SrtpSuite::kAeadAes128Gcm, Sequence(0, 30)), error));
  EXPECT_NE(error.find("AEAD_AES_128_GCM"), std::string::npos) << error;
  Bytes p = RtpPacket(1, kSsrc);
  EXPECT_FALSE(s.ProtectRtp(p)) << "an unopened session sends nothing";
}

// --- keys and suites --------------------------------------------------------

const std::string kInline80 = Base64(Sequence(0, 30));

struct InlineCase {
  const char* name;
  std::string text;
  SrtpSuite suite;
  const char* error_part;  // nullptr: accepted
};

TEST(SrtpKeyParse, InlineFormsAndRefusals) {
  // 30 bytes make 40 base64 characters without padding. "not base64" keeps that length and spoils
  // only the characters, while "cut short" has 38 valid ones, which is no multiple of four.
  const InlineCase cases[] = {
      {"bare", kInline80, SrtpSuite::kAesCm128HmacSha1_80, nullptr},
      {"with prefix and newline", "inline:" + kInline80 + "\n", SrtpSuite::kAesCm128HmacSha1_32, nullptr},
      {"GCM takes 28 bytes", Base64(Sequence(0, 28)), SrtpSuite::kAeadAes128Gcm, nullptr},
      {"30 bytes for GCM", kInline80, SrtpSuite::kAeadAes128Gcm, "holds 30 bytes, AEAD_AES_128_GCM needs 28"},
      {"28 bytes for AES-CM", Base64(Sequence(0, 28)), SrtpSuite::kAesCm128HmacSha1_80, "needs 30"},
      {"lifetime and MKI", "inline:" + kInline80 + "|2^20|1:4", SrtpSuite::kAesCm128HmacSha1_80, "MKI"},
      {"not base64", kInline80.substr(0, 36) + "!!!!", SrtpSuite::kAesCm128HmacSha1_80, "not valid base64"},
      {"cut short", kInline80.substr(0, 38), SrtpSuite::kAesCm128HmacSha1_80, "not valid base64"},
      {"empty", "", SrtpSuite::kAesCm128HmacSha1_80, "holds 0 bytes"},
  };
  for (const InlineCase& c : cases) {
    SrtpKey key;
    std::string error;
    const bool ok = ParseSrtpInlineKey(c.text, c.suite, key, error);
    if (c.error_part == nullptr) {
      EXPECT_TRUE(ok) << c.name << ": " << error;
      EXPECT_EQ(key.key_salt(), Sequence(0, SrtpKeySaltLength(c.suite))) << c.name;
      EXPECT_EQ(key.suite(), c.suite) << c.name;
    } else {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
      // An error message must not leak key text. Its first 8 characters encode bytes 0 to 5, which
      // the 28-byte key shares, so the check covers that case too.
      EXPECT_EQ(error.find(kInline80.substr(0, 8)), std::string::npos) << c.name << ": the key shows";
    }
  }
}

TEST(SrtpKeyParse, SuiteNamesAndTheCryptoAttribute) {
  SrtpSuite s = SrtpSuite::kAesCm128HmacSha1_80;
  std::string error;
  ASSERT_TRUE(ParseSrtpSuite("AEAD_AES_128_GCM", s, error));
  EXPECT_EQ(s, SrtpSuite::kAeadAes128Gcm);
  EXPECT_FALSE(ParseSrtpSuite("AES_CM_128_HMAC_SHA1_64", s, error));
  // The refusal lists the accepted names, in this order.
  EXPECT_NE(error.find("AES_CM_128_HMAC_SHA1_80, AES_CM_128_HMAC_SHA1_32, AEAD_AES_128_GCM"), std::string::npos)
      << error;
  EXPECT_EQ(SrtpCryptoAttribute(KeyFor(SrtpSuite::kAesCm128HmacSha1_80)),
            "1 AES_CM_128_HMAC_SHA1_80 inline:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwd");
}

TEST(SrtpKeyFile, LoadsAndWarnsWhenOthersMayReadIt) {
  const std::string path = tevrtp_test::ScratchPath("srtp_key_test.key");
  const std::string text = "inline:" + kInline80 + "\n";
  std::string error, warning;
  ASSERT_TRUE(WriteWholeFile(path, Bytes(text.begin(), text.end()), error)) << error;
  for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
    // The mode is set explicitly because the one a new file gets depends on the umask.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    SrtpKey key;
    // Cleared so that a warning from the previous mode cannot pass for one about this mode.
    warning.clear();
    ASSERT_TRUE(LoadSrtpKeyFile(path, SrtpSuite::kAesCm128HmacSha1_80, key, warning, error)) << error;
    EXPECT_EQ(key.key_salt(), Sequence(0, 30));
    // Loading succeeds under all three modes; read permission for the group (0640) or for others
    // (0604) only adds a warning.
    EXPECT_EQ(warning.empty(), mode == 0600) << std::oct << mode << ": " << warning;
    EXPECT_EQ(warning.find(kInline80.substr(0, 8)), std::string::npos);
  }
  SrtpKey key;
  EXPECT_FALSE(LoadSrtpKeyFile(path, SrtpSuite::kAeadAes128Gcm, key, warning, error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  std::remove(path.c_str());
  EXPECT_FALSE(LoadSrtpKeyFile(path, SrtpSuite::kAesCm128HmacSha1_80, key, warning, error));
}

TEST(SrtpKeyFile, EndlessOrHugeFilesAreRefusedUnread) {
  SrtpKey key;
  std::string error, warning;
  // /dev/zero never ends, so a loader that read to the end of the file would not return.
  EXPECT_FALSE(LoadSrtpKeyFile("/dev/zero", SrtpSuite::kAesCm128HmacSha1_80, key, warning, error));
  EXPECT_NE(error.find("larger than 4096 bytes"), std::string::npos) << error;
  const std::string path = tevrtp_test::ScratchPath("srtp_key_padded.key");
  std::string text = "inline:" + kInline80 + "\n";
  // The first 48 bytes are what the loading test above accepts; 4952 trailing spaces carry the
  // file past the limit of 4096.
  text.resize(5000, ' ');
  ASSERT_TRUE(WriteWholeFile(path, Bytes(text.begin(), text.end()), error)) << error;
  EXPECT_FALSE(LoadSrtpKeyFile(path, SrtpSuite::kAesCm128HmacSha1_80, key, warning, error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  std::remove(path.c_str());
}

TEST(SrtpKeyFile, KeyHoldingFilesAreForTheOwnerOnly) {
  const std::string path = tevrtp_test::ScratchPath("srtp_owner_only.sdp");
  std::string error;
  ASSERT_TRUE(WriteWholeFile(path, Bytes{'o', 'l', 'd'}, error)) << error;
  // The file already exists and is readable by all. A mode given at creation does not touch an
  // existing file, so the writer has to narrow the permissions itself.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  const std::string sdp = MakeSdp("127.0.0.1", 5004, {}, SrtpCryptoAttribute(KeyFor(SrtpSuite::kAeadAes128Gcm)));
  ASSERT_TRUE(WriteOwnerOnlyFile(path, sdp, error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Bytes back;
  ASSERT_TRUE(ReadWholeFile(path, back, error)) << error;
  // The comparison covers the whole file, so nothing of the old content may remain.
  EXPECT_EQ(std::string(back.begin(), back.end()), sdp);
  EXPECT_NE(sdp.find("m=video 5004 RTP/SAVP 98\r\na=crypto:1 AEAD_AES_128_GCM inline:" +
                     Base64(Sequence(0, 28)) + "\r\na=rtpmap:98"),
            std::string::npos)
      << sdp;
  EXPECT_NE(MakeSdp("127.0.0.1", 5004, {}).find("RTP/AVP 98"), std::string::npos);
  std::remove(path.c_str());
  EXPECT_FALSE(WriteOwnerOnlyFile(testing::TempDir() + "no/such/dir/x.sdp", sdp, error));
  EXPECT_NE(error.find("no/such/dir"), std::string::npos) << error;
}

}  // namespace
}  // namespace hostkit
