// Reads the bits of a NAL unit's payload (H.264 7.2): emulation prevention
// bytes (the 03 of 00 00 03) are skipped, and every read past the end fails
// instead of touching memory beyond the unit.
#ifndef TEVRTP_HOSTKIT_BIT_READER_H
#define TEVRTP_HOSTKIT_BIT_READER_H

#include <cstddef>
#include <cstdint>

namespace hostkit {

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(data == nullptr ? 0 : size) {}

  // n from 0 to 32; false at the end of the data (out keeps its value).
  bool Bits(int n, uint32_t& out);
  bool Bit(bool& out);
  // ue(v) and se(v), 9.1; false for a code longer than 32 bits.
  bool Ue(uint32_t& out);
  bool Se(int32_t& out);
  bool Skip(int n);

 private:
  bool NextBit(uint32_t& bit);

  const uint8_t* data_;
  size_t size_;
  size_t byte_ = 0;
  int bit_ = 0;       // bits of data_[byte_] already read, 0 to 7
  int zeros_ = 0;     // zero bytes in a row just read
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_BIT_READER_H
