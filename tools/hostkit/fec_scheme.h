// The FEC setting of a sender (--fec none | xor:G | rs:K,M) and how a
// frame's media packets are cut into protected blocks.
#ifndef TEVRTP_HOSTKIT_FEC_SCHEME_H
#define TEVRTP_HOSTKIT_FEC_SCHEME_H

#include <string>

namespace hostkit {

struct FecScheme {
  enum class Kind { kNone, kXor, kRs };
  Kind kind = Kind::kNone;
  int k = 0;  // media packets per block (G for XOR)
  int m = 0;  // FEC packets per block (1 for XOR)
  bool adaptive = false;  // rs:auto: k and m follow the receiver's reports
};

constexpr int kMaxXorGroup = 24;  // the XOR FEC mask covers 24 packets
constexpr int kMaxRsTotal = 256;  // GF(2^8): k + m code positions
constexpr int kMaxRsK = 255;      // k travels in an 8-bit field

// Parses "none", "xor:G" (1 <= G <= 24), "rs:K,M" (K, M >= 1, K + M <=
// 256) or "rs:auto" (adaptive, rs:10,4 until the first choice). False with
// a message that gives the allowed form and ranges.
bool ParseFecScheme(const std::string& text, FecScheme& out, std::string& error);
std::string FecSchemeName(const FecScheme& fec);

// Parity packets for a block of count media packets: m for a full block of
// k, and ceil(m * count / k) for a shorter one, so that a block cut short by
// its frame's deadline costs its share of a full block, not the whole of it.
// 0 for kNone or count <= 0; XOR groups always get their one packet.
int ParityCount(const FecScheme& fec, int count);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_FEC_SCHEME_H
