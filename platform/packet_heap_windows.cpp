// The Windows half of the packet classes' boundary shape (tevrtp_abi.h): the
// DLL's heap for every packet object, and the deleting destructor in the
// first virtual slot, as hosts of the Microsoft ABI call it.
#include <cstdlib>
#include <new>

#include "tev_rtp_packet.h"

namespace {

// Bits of the deleting destructor's flags.
constexpr unsigned int kFreeMemory = 1u;
constexpr unsigned int kArray = 2u;

// The heap of the DLL's own C runtime. malloc(0) may give null, and a
// new-expression must get a distinct block even for no bytes.
void* Allocate(size_t size) noexcept { return std::malloc(size != 0 ? size : 1); }

}  // namespace

void* CTevRtpPacket::operator new(size_t size) noexcept { return Allocate(size); }
void* CTevRtpPacket::operator new[](size_t size) noexcept { return Allocate(size); }
void* CTevRtpPacket::operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* CTevRtpPacket::operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void CTevRtpPacket::operator delete(void* block) noexcept { std::free(block); }
void CTevRtpPacket::operator delete[](void* block) noexcept { std::free(block); }
void CTevRtpPacket::operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void CTevRtpPacket::operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

// An array made by a host's new[] carries its element count in the word in
// front of the first element (the Microsoft array cookie). Every packet
// class has the size of CTevRtpPacket, so one stride fits them all, and the
// virtual destructor runs each element's own.
void* CTevRtpPacket::TevrtpDeletingDestructor(unsigned int flags) {
  if ((flags & kArray) != 0) {
    size_t* cookie = reinterpret_cast<size_t*>(this) - 1;
    for (size_t i = *cookie; i > 0; --i) this[i - 1].~CTevRtpPacket();
    if ((flags & kFreeMemory) != 0) operator delete[](cookie);
    return cookie;
  }
  if ((flags & kFreeMemory) != 0) {
    delete this;
  } else {
    this->~CTevRtpPacket();
  }
  return this;
}
