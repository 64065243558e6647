/*
 * Walks a NAL unit from the most significant bit of each byte down. Every read goes through
 * NextBit, which alone moves the position and drops emulation prevention bytes, so a value may
 * straddle one. A failed read leaves its output as it was, but the bits it took stay consumed.
 */
#include "bit_reader.h"

namespace hostkit {

bool BitReader::NextBit(uint32_t& bit) {
  if (bit_ == 0) {
    // Entering a new byte: a 03 after two zero bytes is not payload.
    if (zeros_ >= 2 && byte_ < size_ && data_[byte_] == 0x03) {
      ++byte_;
      zeros_ = 0;
    }
    // Needed only on entering a byte: byte_ stays put until its eighth bit is read.
    if (byte_ >= size_) return false;
  }
  const uint8_t b = data_[byte_];
  bit = (b >> (7 - bit_)) & 1u;
  if (++bit_ == 8) {
    bit_ = 0;
    zeros_ = b == 0 ? zeros_ + 1 : 0;
    ++byte_;
  }
  return true;
}

bool BitReader::Bits(int n, uint32_t& out) {
  if (n < 0 || n > 32) return false;
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    uint32_t bit = 0;
    if (!NextBit(bit)) return false;
    v = (v << 1) | bit;
  }
  out = v;
  return true;
}

bool BitReader::Bit(bool& out) {
  uint32_t v = 0;
  if (!Bits(1, v)) return false;
  out = v != 0;
  return true;
}

bool BitReader::Skip(int n) {
  uint32_t ignored = 0;
  for (; n > 32; n -= 32) {
    if (!Bits(32, ignored)) return false;
  }
  return Bits(n, ignored);
}

bool BitReader::Ue(uint32_t& out) {
  int zeros = 0;
  for (;;) {
    uint32_t bit = 0;
    if (!NextBit(bit)) return false;
    if (bit != 0) break;
    if (++zeros > 31) return false;
  }
  uint32_t rest = 0;
  if (!Bits(zeros, rest)) return false;
  // Bits 00101: two zeros, the 1, then 01 give 4 - 1 + 1 = 4. With at most 31 zeros the result
  // fits in 32 bits.
  out = static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + rest);
  return true;
}

bool BitReader::Se(int32_t& out) {
  uint32_t k = 0;
  if (!Ue(k)) return false;
  // 9.1.1: 1, 2, 3, 4 ... map to 1, -1, 2, -2 ...
  const int64_t magnitude = (static_cast<int64_t>(k) + 1) / 2;
  out = static_cast<int32_t>((k & 1) ? magnitude : -magnitude);
  return true;
}

}  // namespace hostkit
