#include "srtp_session.h"

#include <srtp2/srtp.h>

#include <algorithm>
#include <climits>

#include "wire_bytes.h"

namespace hostkit {
namespace {

constexpr size_t kRtpHeader = 12;
constexpr size_t kRtcpHeader = 8;  // header and sender SSRC
constexpr size_t kSrtcpIndex = 4;  // E flag and SRTCP index (RFC 3711 section 3.4)

// The authentication tag behind every packet of the suite.
size_t TagLength(SrtpSuite suite, bool rtcp) {
  switch (suite) {
    case SrtpSuite::kAesCm128HmacSha1_80:
      return 10;
    case SrtpSuite::kAesCm128HmacSha1_32:
      return rtcp ? 10 : 4;  // SRTCP keeps the 80-bit tag
    case SrtpSuite::kAeadAes128Gcm:
      return 16;
  }
  return 16;
}

// libsrtp2 wants one call before any context; later calls are no-ops for
// it, but the status of the first one is what counts.
bool InitLibrary() {
  static const bool ok = srtp_init() == srtp_err_status_ok;
  return ok;
}

void SetPolicies(SrtpSuite suite, srtp_policy_t& p) {
  switch (suite) {
    case SrtpSuite::kAesCm128HmacSha1_80:
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&p.rtp);
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&p.rtcp);
      break;
    case SrtpSuite::kAesCm128HmacSha1_32:
      // RFC 4568 section 6.2.2: the short tag is for SRTP only; SRTCP keeps
      // the 80-bit tag (RFC 3711 section 7.5).
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&p.rtp);
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&p.rtcp);
      break;
    case SrtpSuite::kAeadAes128Gcm:
      srtp_crypto_policy_set_aes_gcm_128_16_auth(&p.rtp);
      srtp_crypto_policy_set_aes_gcm_128_16_auth(&p.rtcp);
      break;
  }
}

}  // namespace

void SrtpSession::Free::operator()(srtp_ctx_t_* ctx) const { srtp_dealloc(ctx); }

SrtpSession::SrtpSession() = default;
SrtpSession::~SrtpSession() = default;

bool SrtpSession::Open(const SrtpKey& key, std::string& error) {
  if (!InitLibrary()) {
    error = "libsrtp2 did not initialise";
    return false;
  }
  if (key.key_salt().size() != SrtpKeySaltLength(key.suite())) {
    error = std::string("the key does not fit ") + SrtpSuiteName(key.suite());
    return false;
  }
  suite_ = key.suite();
  Context* contexts[] = {&out_, &in_};
  const srtp_ssrc_type_t types[] = {ssrc_any_outbound, ssrc_any_inbound};
  for (int i = 0; i < 2; ++i) {
    srtp_policy_t p{};
    SetPolicies(suite_, p);
    p.ssrc.type = types[i];
    // libsrtp2 copies the key into its context and never writes through this.
    p.key = const_cast<unsigned char*>(key.key_salt().data());
    srtp_t ctx = nullptr;
    if (srtp_create(&ctx, &p) != srtp_err_status_ok) {
      error = std::string("libsrtp2 ") + srtp_get_version_string() + " does not offer " + SrtpSuiteName(suite_);
      return false;
    }
    contexts[i]->reset(ctx);
  }
  return true;
}

bool SrtpSession::ProtectRtp(Bytes& packet) { return Protect(packet, false); }
bool SrtpSession::ProtectRtcp(Bytes& packet) { return Protect(packet, true); }

bool SrtpSession::Protect(Bytes& packet, bool rtcp) {
  // The trailer is written behind the packet: room for the largest, and
  // the SRTCP index in front of it.
  const size_t room = SRTP_MAX_TRAILER_LEN + 4;
  if (!out_ || packet.size() > static_cast<size_t>(INT_MAX) - room) {
    counts_.protect_failures += 1;
    return false;
  }
  int len = static_cast<int>(packet.size());
  packet.resize(packet.size() + room);
  const srtp_err_status_t s =
      rtcp ? srtp_protect_rtcp(out_.get(), packet.data(), &len) : srtp_protect(out_.get(), packet.data(), &len);
  const bool ok = s == srtp_err_status_ok && len >= 0 && static_cast<size_t>(len) <= packet.size();
  packet.resize(ok ? static_cast<size_t>(len) : 0);
  (ok ? counts_.protected_packets : counts_.protect_failures) += 1;
  return ok;
}

SrtpVerdict SrtpSession::UnprotectRtp(uint8_t* data, size_t& len) { return Unprotect(data, len, false); }
SrtpVerdict SrtpSession::UnprotectRtcp(uint8_t* data, size_t& len) { return Unprotect(data, len, true); }

SrtpVerdict SrtpSession::Unprotect(uint8_t* data, size_t& len, bool rtcp) {
  // Version 2 and a header to name the stream by; libsrtp2 checks the rest
  // (CSRCs, extension, tag) against len itself.
  // A datagram with no room for its header and tag is malformed before
  // libsrtp2 looks at it: a runt must not count as a replay because the
  // sequence number it names was heard.
  const size_t header = rtcp ? kRtcpHeader : kRtpHeader;
  const size_t shortest = header + (rtcp ? kSrtcpIndex : 0) + TagLength(suite_, rtcp);
  if (!in_ || data == nullptr || len < shortest || len > static_cast<size_t>(INT_MAX) || (data[0] >> 6) != 2) {
    counts_.malformed += 1;
    return SrtpVerdict::kMalformed;
  }
  const uint32_t ssrc = Read32(data + (rtcp ? 4 : 8));
  int n = static_cast<int>(len);
  const srtp_err_status_t s = rtcp ? srtp_unprotect_rtcp(in_.get(), data, &n) : srtp_unprotect(in_.get(), data, &n);
  const SrtpVerdict v = Judge(s, ssrc, rtcp);
  if (v == SrtpVerdict::kUnprotected) len = n >= 0 && static_cast<size_t>(n) <= len ? static_cast<size_t>(n) : 0;
  return v;
}

SrtpVerdict SrtpSession::Judge(int status, uint32_t ssrc, bool rtcp) {
  // An SRTCP packet of full length has nothing left to be malformed in but
  // its tag and index: RTCP in the clear, or under another key, fails here
  // like any unauthenticated packet does.
  if (rtcp && status != srtp_err_status_ok && status != srtp_err_status_replay_fail &&
      status != srtp_err_status_replay_old) {
    status = srtp_err_status_auth_fail;
  }
  switch (status) {
    case srtp_err_status_ok:
      if (!Trusted(ssrc) && trusted_.size() < kMaxTrusted) trusted_.push_back(ssrc);
      counts_.unprotected += 1;
      return SrtpVerdict::kUnprotected;
    case srtp_err_status_auth_fail:
      if (Trusted(ssrc)) {
        counts_.tampered += 1;
        return SrtpVerdict::kTampered;
      }
      counts_.wrong_key += 1;
      return SrtpVerdict::kWrongKey;
    case srtp_err_status_replay_fail:
    case srtp_err_status_replay_old:
      counts_.replayed += 1;
      return SrtpVerdict::kReplayed;
    default:
      counts_.malformed += 1;
      return SrtpVerdict::kMalformed;
  }
}

bool SrtpSession::Trusted(uint32_t ssrc) const {
  return std::find(trusted_.begin(), trusted_.end(), ssrc) != trusted_.end();
}

}  // namespace hostkit
