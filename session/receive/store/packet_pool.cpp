#include "packet_pool.h"

#include <cstring>
#include <typeinfo>

#include "prefetch.h"
#include "rtp_fec_packet.h"

namespace tevrtp {

PacketPool::~PacketPool() {
  for (Spares* spares : {&media_, &xorFec_}) {
    for (auto& list : *spares) {
      for (const Spare& spare : list) delete spare.packet;
    }
  }
}

CTevRtpPacket* PacketPool::Take(unsigned char* data, int len, bool xorFec) {
  const int c = len > 0 ? ClassOf(len) : 0;
  if (len > kMaxPooledBytes) {
    CTevRtpPacket* packet = xorFec ? new CRTPFECPacket(len) : new CTevRtpPacket(len);
    if (packet != nullptr) packet->from_buffer(data, len);
    return packet;
  }
  Spares& classes = xorFec ? xorFec_ : media_;
  // A spare of a slightly larger class serves too, so that datagrams of
  // sizes that vary share their spares instead of each class keeping its own.
  int from = c;
  while (from < kClasses - 1 && from - c < kBorrowClasses && classes[static_cast<std::size_t>(from)].empty()) ++from;
  std::vector<Spare>& spares = classes[static_cast<std::size_t>(from)];
  CTevRtpPacket* packet = nullptr;
  if (spares.empty()) {
    const int size = (c + 1) * kClassBytes;
    // Null on Windows when the packet heap is out of memory.
    packet = xorFec ? new CRTPFECPacket(size) : new CTevRtpPacket(size);
    if (packet == nullptr) return nullptr;
  } else {
    packet = spares.back().packet;
    spares.pop_back();
    spareBytes_ -= static_cast<std::size_t>(packet->get_buffer_size());
  }
  packet->from_buffer(data, len);
  packet->set_packet_type(packet_type_partial);
  // Nothing of an earlier datagram stays behind the new one.
  if (packet->get_buffer() != nullptr && len >= 0 && len < packet->get_buffer_size()) {
    std::memset(packet->get_buffer() + len, 0, static_cast<std::size_t>(packet->get_buffer_size() - len));
  }
  return packet;
}

void PacketPool::PrefetchFor(int len, bool xorFec) const {
  if (len <= 0 || len > kMaxPooledBytes) return;
  const std::vector<Spare>& spares = (xorFec ? xorFec_ : media_)[static_cast<std::size_t>(ClassOf(len))];
  if (spares.empty()) return;
  const Spare& spare = spares.back();
  Prefetch(spare.packet);
  for (int at = 0; at < len; at += kCacheLineBytes) PrefetchToWrite(spare.bytes + at);
}

void PacketPool::Give(CTevRtpPacket* packet) noexcept {
  if (packet == nullptr) return;
  const int size = packet->get_buffer_size();
  const bool media = typeid(*packet) == typeid(CTevRtpPacket);
  const bool xorFec = typeid(*packet) == typeid(CRTPFECPacket);
  const bool pooled = packet->get_buffer() != nullptr && size > 0 && size <= kMaxPooledBytes &&
                      size % kClassBytes == 0 && (media || xorFec);
  if (!pooled || spareBytes_ + static_cast<std::size_t>(size) > spareLimit_) {
    delete packet;
    return;
  }
  std::vector<Spare>& spares = (xorFec ? xorFec_ : media_)[static_cast<std::size_t>(ClassOf(size))];
  try {
    spares.push_back(Spare{packet, packet->get_buffer()});
  } catch (...) {
    delete packet;
    return;
  }
  spareBytes_ += static_cast<std::size_t>(size);
}

}  // namespace tevrtp
