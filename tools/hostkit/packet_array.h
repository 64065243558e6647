// A contiguous array of packet objects with buffers of one chosen size.
// The session takes packet arrays as objects laid out back to back (it
// indexes them with sizeof(CTevRtpPacket)), and new[] cannot pass a buffer
// size to each element, so the array is built here element by element.
// The global placement new: on Windows the packet classes bring their own
// operator new (the DLL's heap), which would hide the placement form.
#ifndef TEVRTP_HOSTKIT_PACKET_ARRAY_H
#define TEVRTP_HOSTKIT_PACKET_ARRAY_H

#include <cstddef>
#include <new>
#include <vector>

#include "tev_rtp_packet.h"

namespace hostkit {

template <class Packet>
class PacketArray {
  static_assert(sizeof(Packet) == sizeof(CTevRtpPacket), "the session indexes by the base size");

 public:
  PacketArray(size_t count, int buffer_size)
      : storage_(static_cast<Packet*>(::operator new(count * sizeof(Packet) + 1))), count_(0) {
    for (; count_ < count; ++count_) ::new (static_cast<void*>(storage_ + count_)) Packet(buffer_size);
  }
  // Packets read back from their wire bytes (each buffer at least the
  // session's default size).
  explicit PacketArray(std::vector<std::vector<unsigned char>>& wire)
      : storage_(static_cast<Packet*>(::operator new(wire.size() * sizeof(Packet) + 1))), count_(0) {
    for (; count_ < wire.size(); ++count_) {
      ::new (static_cast<void*>(storage_ + count_)) Packet(wire[count_].data(), static_cast<int>(wire[count_].size()));
    }
  }
  ~PacketArray() {
    while (count_ > 0) storage_[--count_].~Packet();
    ::operator delete(storage_);
  }
  PacketArray(const PacketArray&) = delete;
  PacketArray& operator=(const PacketArray&) = delete;

  Packet* data() { return storage_; }
  Packet& operator[](size_t i) { return storage_[i]; }
  size_t size() const { return count_; }

 private:
  Packet* storage_;
  size_t count_;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_PACKET_ARRAY_H
