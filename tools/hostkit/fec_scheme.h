// The FEC setting of a sender (--fec none | xor:G | rs:K,M) and how a
// frame's media packets are cut into protected blocks.
#ifndef TEVRTP_HOSTKIT_FEC_SCHEME_H
#define TEVRTP_HOSTKIT_FEC_SCHEME_H

#include <string>
#include <vector>

namespace hostkit {

struct FecScheme {
  enum class Kind { kNone, kXor, kRs };
  Kind kind = Kind::kNone;
  int k = 0;  // media packets per block (G for XOR)
  int m = 0;  // FEC packets per block (1 for XOR)
};

constexpr int kMaxXorGroup = 24;  // the XOR FEC mask covers 24 packets
constexpr int kMaxRsTotal = 256;  // GF(2^8): k + m code positions
constexpr int kMaxRsK = 255;      // k travels in an 8-bit field

// Parses "none", "xor:G" (1 <= G <= 24) or "rs:K,M" (K, M >= 1, K + M <=
// 256). False with a message that gives the allowed form and ranges.
bool ParseFecScheme(const std::string& text, FecScheme& out, std::string& error);
std::string FecSchemeName(const FecScheme& fec);

// One protected block: media packets [first, first + count) of a frame.
struct FecBlock {
  int first = 0;
  int count = 0;
};

// Blocks of k over a frame's count media packets; the last one may be
// shorter (it is protected as it is rather than waiting for the next frame).
// None for kNone or count 0.
std::vector<FecBlock> SplitIntoBlocks(const FecScheme& fec, int count);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_FEC_SCHEME_H
