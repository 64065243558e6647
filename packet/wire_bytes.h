// Bounds-checked access to wire bytes: the only code that indexes a datagram,
// a packet buffer or a caller's output buffer by offset. Every check is
// written so that it cannot overflow: first offset <= size, then
// len <= size - offset. Multi-byte fields are big-endian (network order).
#ifndef TEVRTP_WIRE_BYTES_H
#define TEVRTP_WIRE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tevrtp {

// True when [offset, offset + len) lies within a buffer of size bytes.
constexpr bool InBounds(std::size_t size, std::size_t offset, std::size_t len) {
  return offset <= size && len <= size - offset;
}

// Unchecked big-endian loads and stores for callers that checked the range.
inline std::uint16_t LoadBE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t LoadBE24(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}
inline std::uint32_t LoadBE32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
inline void StoreBE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void StoreBE24(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 16);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v);
}
inline void StoreBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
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

 private:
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
  // Overlap-safe move of len bytes from src_offset to dst_offset, both within the view.
  bool Move(std::size_t dst_offset, std::size_t src_offset, std::size_t len) const {
    if (!Has(dst_offset, len) || !Has(src_offset, len)) return false;
    if (len != 0) std::memmove(data_ + dst_offset, data_ + src_offset, len);
    return true;
  }

 private:
  std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace tevrtp

#endif  // TEVRTP_WIRE_BYTES_H
