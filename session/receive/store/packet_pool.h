// Received packets given back after use and handed out again for the next
// datagrams, so that a running session stores a datagram without going to
// the heap. Buffers come in size classes of 64 bytes up to kMaxPooledBytes,
// so a stored copy is at most 63 bytes larger than its datagram; larger
// datagrams get a buffer of their own size and are not kept. The spares
// are bounded by count and bytes, so a flood's worth goes back to the heap.
#ifndef TEVRTP_SESSION_PACKET_POOL_H
#define TEVRTP_SESSION_PACKET_POOL_H

#include <array>
#include <cstddef>
#include <vector>

#include "tev_rtp_packet.h"

namespace tevrtp {

class PacketPool {
 public:
  PacketPool() = default;
  ~PacketPool();
  PacketPool(const PacketPool&) = delete;
  PacketPool& operator=(const PacketPool&) = delete;

  // A packet holding a copy of data[0 .. len): a CRTPFECPacket when xorFec,
  // else a CTevRtpPacket; packet type partial. Null, or a packet whose
  // buffer is null, when memory ran out.
  CTevRtpPacket* Take(unsigned char* data, int len, bool xorFec);
  // The spare a datagram of len bytes would take, about to be read, and
  // the bytes its copy will write.
  void PrefetchFor(int len, bool xorFec) const;
  // Keeps the packet for reuse, or deletes it. Never throws.
  void Give(CTevRtpPacket* packet) noexcept;
  // Buffer bytes of the packets kept for reuse.
  std::size_t SpareBytes() const { return spareBytes_; }
  // Spare bytes kept from now on, at most kMaxSpareBytes: the owner sizes
  // them to what it holds, so a session that holds little keeps few.
  void SetSpareLimit(std::size_t bytes) { spareLimit_ = bytes < kMaxSpareBytes ? bytes : kMaxSpareBytes; }

  static constexpr int kClassBytes = 64;
  static constexpr int kMaxPooledBytes = 2048;
  // Spare bytes kept at most: the churn of a 50 Mbit/s stream between two
  // calls many times over.
  static constexpr std::size_t kMaxSpareBytes = std::size_t{4} << 20;

 private:
  static constexpr int kClasses = kMaxPooledBytes / kClassBytes;
  // Classes above its own a datagram may take a spare from: at most
  // 192 bytes more than its class.
  static constexpr int kBorrowClasses = 3;
  // A spare and its bytes: the copy's lines can be asked for beside the
  // object's instead of after it has been read.
  struct Spare {
    CTevRtpPacket* packet;
    unsigned char* bytes;
  };
  using Spares = std::array<std::vector<Spare>, kClasses>;
  static int ClassOf(int len) { return (len + kClassBytes - 1) / kClassBytes - 1; }

  Spares media_;
  Spares xorFec_;
  std::size_t spareBytes_ = 0;
  std::size_t spareLimit_ = kMaxSpareBytes;
};

}  // namespace tevrtp

#endif  // TEVRTP_SESSION_PACKET_POOL_H
