// Bounds-checked access to wire bytes: the only code that indexes a datagram,
// a packet buffer or a caller's output buffer. A view reads or writes at an
// offset; a cursor walks a view front to back. Every check is written so
// that it cannot overflow: first offset <= size, then len <= size - offset.
// Multi-byte fields are big-endian (network_order.h).
#ifndef TEVRTP_WIRE_BYTES_H
#define TEVRTP_WIRE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "network_order.h"

namespace tevrtp {

// True when [offset, offset + len) lies within a buffer of size bytes.
constexpr bool InBounds(std::size_t size, std::size_t offset, std::size_t len) {
  return offset <= size && len <= size - offset;
}

// A read-only view of size bytes. Reads outside the view fail (return
// false, out untouched) instead of touching memory beyond it.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  // A negative size (as the int lengths of the API may carry) is an empty view.
  static ByteReader FromInt(const void* data, int size) {
    return ByteReader(static_cast<const std::uint8_t*>(data), size > 0 ? static_cast<std::size_t>(size) : 0);
  }

  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }
  bool Has(std::size_t offset, std::size_t len) const { return InBounds(size_, offset, len); }

  bool U8(std::size_t offset, std::uint8_t* out) const {
    if (!Has(offset, 1)) return false;
    *out = data_[offset];
    return true;
  }
  bool U16(std::size_t offset, std::uint16_t* out) const {
    if (!Has(offset, 2)) return false;
    *out = LoadBE16(data_ + offset);
    return true;
  }
  bool U24(std::size_t offset, std::uint32_t* out) const {
    if (!Has(offset, 3)) return false;
    *out = LoadBE24(data_ + offset);
    return true;
  }
  bool U32(std::size_t offset, std::uint32_t* out) const {
    if (!Has(offset, 4)) return false;
    *out = LoadBE32(data_ + offset);
    return true;
  }
  // Copies len bytes at offset to out.
  bool Copy(std::size_t offset, std::size_t len, void* out) const {
    if (!Has(offset, len)) return false;
    if (len != 0) std::memcpy(out, data_ + offset, len);
    return true;
  }
  // A sub-view [offset, offset + len), or an empty view when out of range.
  ByteReader Sub(std::size_t offset, std::size_t len) const {
    if (!Has(offset, len)) return ByteReader(nullptr, 0);
    return ByteReader(data_ + offset, len);
  }
  // The bytes from offset to the end; empty when offset lies past it.
  ByteReader From(std::size_t offset) const {
    return offset <= size_ ? Sub(offset, size_ - offset) : ByteReader(nullptr, 0);
  }

  // Fields read as 0 where the view is too short: for accessors that
  // report nothing.
  std::uint8_t U8Or0(std::size_t offset) const { return Or0(&ByteReader::U8, offset); }
  std::uint16_t U16Or0(std::size_t offset) const { return Or0(&ByteReader::U16, offset); }
  std::uint32_t U24Or0(std::size_t offset) const { return Or0(&ByteReader::U24, offset); }
  std::uint32_t U32Or0(std::size_t offset) const { return Or0(&ByteReader::U32, offset); }

 private:
  template <class T>
  T Or0(bool (ByteReader::*read)(std::size_t, T*) const, std::size_t offset) const {
    T v = 0;
    (this->*read)(offset, &v);
    return v;
  }

  const std::uint8_t* data_;
  std::size_t size_;
};

// A writable view of size bytes; writes outside it fail and change nothing.
class ByteWriter {
 public:
  ByteWriter(std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  static ByteWriter FromInt(void* data, int size) {
    return ByteWriter(static_cast<std::uint8_t*>(data), size > 0 ? static_cast<std::size_t>(size) : 0);
  }

  std::size_t size() const { return size_; }
  std::uint8_t* data() const { return data_; }
  bool Has(std::size_t offset, std::size_t len) const { return InBounds(size_, offset, len); }

  bool U8(std::size_t offset, std::uint8_t v) const {
    if (!Has(offset, 1)) return false;
    data_[offset] = v;
    return true;
  }
  bool U16(std::size_t offset, std::uint16_t v) const {
    if (!Has(offset, 2)) return false;
    StoreBE16(data_ + offset, v);
    return true;
  }
  bool U24(std::size_t offset, std::uint32_t v) const {
    if (!Has(offset, 3)) return false;
    StoreBE24(data_ + offset, v);
    return true;
  }
  bool U32(std::size_t offset, std::uint32_t v) const {
    if (!Has(offset, 4)) return false;
    StoreBE32(data_ + offset, v);
    return true;
  }
  bool Copy(std::size_t offset, const void* src, std::size_t len) const {
    if (!Has(offset, len)) return false;
    if (len != 0) std::memcpy(data_ + offset, src, len);
    return true;
  }
  bool Fill(std::size_t offset, std::uint8_t value, std::size_t len) const {
    if (!Has(offset, len)) return false;
    if (len != 0) std::memset(data_ + offset, value, len);
    return true;
  }
  // Replaces the bits under mask in the byte at offset, keeping the others.
  bool Bits(std::size_t offset, std::uint8_t mask, std::uint8_t bits) const {
    if (!Has(offset, 1)) return false;
    data_[offset] = static_cast<std::uint8_t>((data_[offset] & ~mask) | (bits & mask));
    return true;
  }
  // Overlap-safe move of len bytes from src_offset to dst_offset, both within the view.
  bool Move(std::size_t dst_offset, std::size_t src_offset, std::size_t len) const {
    if (!Has(dst_offset, len) || !Has(src_offset, len)) return false;
    if (len != 0) std::memmove(data_ + dst_offset, data_ + src_offset, len);
    return true;
  }
  // A sub-view [offset, offset + len), or an empty view when out of range.
  ByteWriter Sub(std::size_t offset, std::size_t len) const {
    if (!Has(offset, len)) return ByteWriter(nullptr, 0);
    return ByteWriter(data_ + offset, len);
  }
  // The same bytes, for reading back.
  ByteReader Reader() const { return ByteReader(data_, size_); }

 private:
  std::uint8_t* data_;
  std::size_t size_;
};

// Reads a view front to back. A read that does not fit what remains fails,
// leaves the position where it was and writes no output.
class ReadCursor {
 public:
  explicit ReadCursor(ByteReader bytes) : bytes_(bytes) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  // What is left, as a view of its own.
  ByteReader Rest() const { return bytes_.From(pos_); }

  bool U8(std::uint8_t* out) { return Step(bytes_.U8(pos_, out), 1); }
  bool U16(std::uint16_t* out) { return Step(bytes_.U16(pos_, out), 2); }
  bool U24(std::uint32_t* out) { return Step(bytes_.U24(pos_, out), 3); }
  bool U32(std::uint32_t* out) { return Step(bytes_.U32(pos_, out), 4); }
  // The next len bytes as a view.
  bool Bytes(std::size_t len, ByteReader* out) {
    if (!bytes_.Has(pos_, len)) return false;
    *out = bytes_.Sub(pos_, len);
    pos_ += len;
    return true;
  }
  bool Skip(std::size_t len) { return Step(bytes_.Has(pos_, len), len); }

 private:
  bool Step(bool ok, std::size_t len) {
    if (ok) pos_ += len;
    return ok;
  }

  ByteReader bytes_;
  std::size_t pos_ = 0;
};

// Writes a view front to back; a write that does not fit what remains
// fails and changes nothing.
class WriteCursor {
 public:
  explicit WriteCursor(ByteWriter bytes) : bytes_(bytes) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }

  bool U8(std::uint8_t v) { return Step(bytes_.U8(pos_, v), 1); }
  bool U16(std::uint16_t v) { return Step(bytes_.U16(pos_, v), 2); }
  bool U24(std::uint32_t v) { return Step(bytes_.U24(pos_, v), 3); }
  bool U32(std::uint32_t v) { return Step(bytes_.U32(pos_, v), 4); }
  bool Copy(const void* src, std::size_t len) { return Step(bytes_.Copy(pos_, src, len), len); }
  bool Fill(std::uint8_t value, std::size_t len) { return Step(bytes_.Fill(pos_, value, len), len); }

 private:
  bool Step(bool ok, std::size_t len) {
    if (ok) pos_ += len;
    return ok;
  }

  ByteWriter bytes_;
  std::size_t pos_ = 0;
};

}  // namespace tevrtp

#endif  // TEVRTP_WIRE_BYTES_H
