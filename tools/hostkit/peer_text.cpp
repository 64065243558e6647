#include "peer_text.h"

#include <cstdint>
#include <cstdio>

namespace hostkit {
namespace {

// Length of the well-formed UTF-8 sequence at i (RFC 3629 section 4: no
// overlong forms, no surrogates, nothing above U+10FFFF), 0 when none.
size_t Utf8SequenceAt(const std::string& s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b = at(i);
  if (b < 0x80) return 1;
  size_t len = 0;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (len > s.size() - i) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (size_t k = 2; k < len; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return len;
}

// C1 controls are U+0080 to U+009F, in UTF-8 C2 80 to C2 9F.
bool IsControl(const std::string& s, size_t i, size_t len) {
  const uint8_t b = static_cast<uint8_t>(s[i]);
  if (len == 1) return b < 0x20 || b == 0x7F || b == '\\';
  return len == 2 && b == 0xC2 && static_cast<uint8_t>(s[i + 1]) <= 0x9F;
}

void AppendEscaped(std::string& out, const std::string& s, size_t i, size_t len) {
  for (size_t k = 0; k < len; ++k) {
    char hex[8];
    std::snprintf(hex, sizeof(hex), "\\x%02x", static_cast<unsigned>(static_cast<uint8_t>(s[i + k])));
    out += hex;
  }
}

}  // namespace

std::string PrintableText(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const size_t seq = Utf8SequenceAt(bytes, i);
    const size_t len = seq == 0 ? 1 : seq;
    if (seq == 0 || IsControl(bytes, i, len)) {
      AppendEscaped(out, bytes, i, len);
    } else {
      out.append(bytes, i, len);
    }
    i += len;
  }
  return out;
}

std::string ValidUtf8(const std::string& bytes) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const size_t seq = Utf8SequenceAt(bytes, i);
    if (seq == 0) {
      out += kReplacement;
      i += 1;
      continue;
    }
    out.append(bytes, i, seq);
    i += seq;
  }
  return out;
}

}  // namespace hostkit
