/*
 * Turns bytes into padded Base64 text and back, three bytes to four characters, through a 24-bit
 * group held in one integer. Encoding looks digits up in kDigits and decoding computes them in
 * DigitValue, so the two must keep the same order.
 */
#include "base64.h"

#include <cstdint>

namespace hostkit {
namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DigitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64(const Bytes& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    const size_t n = data.size() - i < 3 ? data.size() - i : 3;
    // Missing bytes stay zero: the single byte 0x4D makes 0x4D0000, whose digits 19 and 16 give
    // "TQ==".
    uint32_t v = static_cast<uint32_t>(data[i]) << 16;
    if (n > 1) v |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (n > 2) v |= data[i + 2];
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += n > 1 ? kDigits[(v >> 6) & 63] : '=';
    out += n > 2 ? kDigits[v & 63] : '=';
  }
  return out;
}

bool DecodeBase64(const std::string& text, Bytes& out) {
  if (text.size() % 4 != 0) return false;
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t v = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool padding = i >= text.size() - pad;
    // Padding counts as zero bits. An '=' any earlier reaches DigitValue, which returns -1, and
    // the text is refused.
    const int d = padding ? 0 : DigitValue(text[i]);
    if (d < 0) return false;
    v = (v << 6) | static_cast<uint32_t>(d);
    if (i % 4 != 3) continue;
    bytes.push_back(static_cast<uint8_t>(v >> 16));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v));
    v = 0;
  }
  // Each '=' marks one filler byte: "TQ==" first decodes to 4D 00 00, then keeps only 4D.
  bytes.resize(bytes.size() - pad);
  out.swap(bytes);
  return true;
}

}  // namespace hostkit
