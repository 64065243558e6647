/*
 * Turns the --fec text into a scheme and back, and sizes the parity of a block. The accepted forms
 * are tried in turn, each returning as soon as it matches or fails. The caller's scheme is written
 * only once a form has passed in full, so a refused text leaves it as it was and fills the error
 * message instead.
 */
#include "fec_scheme.h"

#include <cstdlib>

namespace hostkit {
namespace {

// A whole decimal number in [lo, hi]; no sign, no trailing characters.
bool ParseBoundedInt(const std::string& s, long lo, long hi, int& out) {
  // At most nine digits keep the value below 10^9, so strtol cannot overflow even a 32-bit long.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  const long v = std::strtol(s.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

bool ParseFecScheme(const std::string& text, FecScheme& out, std::string& error) {
  FecScheme fec;
  if (text == "none") {
    out = fec;
    return true;
  }
  if (text.rfind("xor:", 0) == 0) {
    fec.kind = FecScheme::Kind::kXor;
    fec.m = 1;
    if (!ParseBoundedInt(text.substr(4), 1, kMaxXorGroup, fec.k)) {
      error = "--fec xor:G needs a group size G from 1 to 24, got '" + text + "'";
      return false;
    }
    out = fec;
    return true;
  }
  // Must come before the rs: test, which would refuse auto for want of a comma.
  if (text == "rs:auto") {
    out = FecScheme{FecScheme::Kind::kRs, 10, 4, true};
    return true;
  }
  if (text.rfind("rs:", 0) == 0) {
    fec.kind = FecScheme::Kind::kRs;
    const std::string rest = text.substr(3);
    const size_t comma = rest.find(',');
    // The first comma splits K from M, so a second one ends up in M and fails as a non-digit. The
    // sum is tested last, once both numbers are set: 200 and 100 pass their own ranges but not the
    // total.
    const bool ok = comma != std::string::npos &&
                    ParseBoundedInt(rest.substr(0, comma), 1, kMaxRsK, fec.k) &&
                    ParseBoundedInt(rest.substr(comma + 1), 1, kMaxRsTotal - 1, fec.m) &&
                    fec.k + fec.m <= kMaxRsTotal;
    if (!ok) {
      error = "--fec rs:K,M needs K >= 1 media and M >= 1 FEC packets with K + M <= 256, got '" +
              text + "'";
      return false;
    }
    out = fec;
    return true;
  }
  error = "--fec must be none, xor:G (1 <= G <= 24), rs:K,M (K, M >= 1, K + M <= 256) or rs:auto, got '" +
          text + "'";
  return false;
}

std::string FecSchemeName(const FecScheme& fec) {
  switch (fec.kind) {
    case FecScheme::Kind::kXor:
      return "xor:" + std::to_string(fec.k);
    case FecScheme::Kind::kRs:
      if (fec.adaptive) return "rs:auto";
      return "rs:" + std::to_string(fec.k) + "," + std::to_string(fec.m);
    case FecScheme::Kind::kNone:
      break;
  }
  return "none";
}

int ParityCount(const FecScheme& fec, int count) {
  if (fec.kind == FecScheme::Kind::kNone || fec.k <= 0 || fec.m <= 0 || count <= 0) return 0;
  if (count >= fec.k) return fec.m;
  // Rounds up in integers: with k = 10 and m = 4, a block of 3 gets (12 + 9) / 10 = 2 parity
  // packets, and a block of 1 still gets one.
  return (fec.m * count + fec.k - 1) / fec.k;
}

}  // namespace hostkit
