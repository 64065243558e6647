// Which RTP source a receiver takes. A datagram costs an attacker nothing,
// so the first one must not decide: the receiver takes the SSRC it was
// told, or else the first source that proves itself with a run of
// in-order packets. Until then each candidate's packets are held (a
// bounded few), so the stream that wins loses none of its first packets;
// every other source's packets are dropped before the session, counted.
#ifndef TEVRTP_HOSTKIT_SOURCE_LOCK_H
#define TEVRTP_HOSTKIT_SOURCE_LOCK_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "annexb.h"

namespace hostkit {

class SourceLock {
 public:
  // Packets in order that prove a source: each a little ahead of the one
  // before (kMaxStep covers the packets a lossy channel loses between
  // two). A genuine stream sends them within its first frame; a flood of
  // forged SSRCs, each new, never does.
  static constexpr int kProofRun = 4;
  static constexpr uint16_t kMaxStep = 64;
  // Packets a candidate holds: the run before its proof and the packets
  // of runs that a reordering broke.
  static constexpr size_t kMaxHeldPackets = 8;
  // Sources tracked at once before one is taken. Past it, the candidate
  // with the shortest run (the oldest among equals) gives way, so a flood
  // of one-packet sources cannot crowd out a stream that has begun a run.
  static constexpr size_t kMaxCandidates = 16;
  // Bytes a candidate may hold: kMaxHeldPackets at any MTU the programs
  // send (8000 of payload), and far less than a flood would need.
  static constexpr size_t kMaxHeldBytes = kMaxHeldPackets * 9216;

  enum class Verdict {
    kPass,     // the locked source: to the session now
    kHeld,     // a candidate's packet, kept until its source proves itself (over the cap: dropped)
    kRefused,  // another source once one is locked, or too large to hold
  };

  // named: the SSRC to take, locked from the start; none: prove it.
  explicit SourceLock(std::optional<uint32_t> named = std::nullopt, int proof_run = kProofRun);

  // One packet of ssrc with sequence number seq; its bytes are copied
  // when held.
  Verdict Offer(uint32_t ssrc, uint16_t seq, const uint8_t* data, size_t len);
  // The packets the source that just proved itself had held, in arrival
  // order, for the session before the packet that proved it.
  std::vector<Bytes> TakeReleased();

  bool locked() const { return locked_.has_value(); }
  uint32_t ssrc() const { return locked_.value_or(0); }
  bool named() const { return named_; }
  // Packets dropped because they came from another source (held packets
  // of losing candidates included, once a source is locked).
  int64_t other_source() const { return other_source_; }
  // Candidates' packets dropped unheard: over the hold cap, or of a
  // candidate that gave way to another.
  int64_t unproven() const { return unproven_; }
  // Packets candidates hold now (none once a source is locked).
  int64_t pending() const;

 private:
  struct Candidate {
    uint32_t ssrc = 0;
    uint16_t last_seq = 0;
    int run = 0;
    uint64_t last_seen = 0;  // offer counter, for the oldest among equals
    std::vector<Bytes> held;
    size_t held_bytes = 0;
  };
  Candidate& Find(uint32_t ssrc);
  void Hold(Candidate& c, const uint8_t* data, size_t len);
  void Lock(Candidate& winner);

  int proof_run_;
  bool named_ = false;
  std::optional<uint32_t> locked_;
  std::vector<Candidate> candidates_;  // at most kMaxCandidates
  std::vector<Bytes> released_;
  uint64_t offers_ = 0;
  int64_t other_source_ = 0;
  int64_t unproven_ = 0;
};

// An SSRC as a user writes it: decimal or 0x hexadecimal, 32 bits. False
// with a message naming --option otherwise.
bool ParseSsrc(const std::string& text, const std::string& option, uint32_t& out, std::string& error);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_SOURCE_LOCK_H
