// SRTP and SRTCP (RFC 3711) around a host's datagrams, through libsrtp2:
// the library never sees a protected byte. A sender protects each datagram
// after the session built it (FEC parity is computed over the plain
// packets); a receiver unprotects each datagram before it reaches the
// session and drops every one that fails, counted by reason.
//
// One master key serves both directions, in two libsrtp2 contexts: one for
// the streams this host sends and one for the streams it hears. Keystreams
// never meet as long as the two sides use distinct SSRCs, and every stream
// of one SSRC has one sequence space.
#ifndef TEVRTP_HOSTKIT_SRTP_SESSION_H
#define TEVRTP_HOSTKIT_SRTP_SESSION_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "annexb.h"
#include "srtp_key.h"

struct srtp_ctx_t_;

namespace hostkit {

// What became of one received datagram. A failed authentication on a
// stream that has authenticated before is tampering; on a stream that never
// has, the sender holds another key or does not protect at all, which no
// receiver can tell apart.
enum class SrtpVerdict { kUnprotected, kTampered, kWrongKey, kReplayed, kMalformed };

struct SrtpCounts {
  int64_t protected_packets = 0;  // datagrams sent protected
  int64_t protect_failures = 0;   // datagrams libsrtp2 would not protect (not sent)
  int64_t unprotected = 0;        // received datagrams that passed
  int64_t tampered = 0;
  int64_t wrong_key = 0;          // wrong key, or not protected at all
  int64_t replayed = 0;           // seen before, or older than the replay window
  int64_t malformed = 0;          // too short for a header and a tag, or not RTP/RTCP at all
  int64_t dropped() const { return tampered + wrong_key + replayed + malformed; }
};

class SrtpSession {
 public:
  SrtpSession();
  ~SrtpSession();
  SrtpSession(const SrtpSession&) = delete;
  SrtpSession& operator=(const SrtpSession&) = delete;

  // Sets up both contexts for the key's suite. False with a message when
  // libsrtp2 refuses (a suite its build lacks).
  bool Open(const SrtpKey& key, std::string& error);

  // Protects an RTP / RTCP packet in place; it grows by the trailer. False
  // (the packet unusable) when libsrtp2 refuses it.
  bool ProtectRtp(Bytes& packet);
  bool ProtectRtcp(Bytes& packet);

  // Unprotects len bytes at data in place; on kUnprotected, len is the
  // plain length. Any other verdict leaves nothing for the session.
  SrtpVerdict UnprotectRtp(uint8_t* data, size_t& len);
  SrtpVerdict UnprotectRtcp(uint8_t* data, size_t& len);

  const SrtpCounts& counts() const { return counts_; }
  SrtpSuite suite() const { return suite_; }

 private:
  struct Free {
    void operator()(srtp_ctx_t_* ctx) const;
  };
  using Context = std::unique_ptr<srtp_ctx_t_, Free>;

  bool Protect(Bytes& packet, bool rtcp);
  SrtpVerdict Unprotect(uint8_t* data, size_t& len, bool rtcp);
  SrtpVerdict Judge(int status, uint32_t ssrc, bool rtcp);
  bool Trusted(uint32_t ssrc) const;

  Context out_;
  Context in_;
  SrtpSuite suite_ = SrtpSuite::kAesCm128HmacSha1_80;
  // SSRCs that have authenticated at least once. A host hears one or two
  // streams; past the cap, further streams count their failures as
  // wrong-key, which only blurs the reason, never what is dropped.
  static constexpr size_t kMaxTrusted = 16;
  std::vector<uint32_t> trusted_;
  SrtpCounts counts_;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_SRTP_SESSION_H
