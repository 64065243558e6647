// RFC 3550 section 6.1: a compound packet is its packets back to back, with
// no separator. Nothing is validated or padded: the host composes them.
#include "rtcp_stack.h"

#include <climits>
#include <cstdint>

using tevrtp::ByteWriter;

namespace {

// The total size, or -1 for an entry that cannot be copied or a total an
// int cannot report.
long long TotalLength(const unsigned char* const* packets, const int* lengths, int count) {
  if (count > 0 && (packets == nullptr || lengths == nullptr)) return -1;
  long long total = 0;
  for (int i = 0; i < count; ++i) {
    if (packets[i] == nullptr || lengths[i] < 0) return -1;
    total += lengths[i];
    if (total > INT_MAX) return -1;
  }
  return total;
}

}  // namespace

int CTevRTCPStack::BuildCompoundPacket(const unsigned char* const* packets, const int* lengths, int count,
                                       unsigned char* buf, int* len) {
  if (buf == nullptr || len == nullptr || *len <= 0 || count < 0) return -1;
  const long long total = TotalLength(packets, lengths, count);
  if (total < 0) return -1;
  if (!HasRoom(len, static_cast<std::size_t>(total))) return -1;

  const ByteWriter w(buf, static_cast<std::size_t>(total));
  std::size_t offset = 0;
  for (int i = 0; i < count; ++i) {
    w.Copy(offset, packets[i], static_cast<std::size_t>(lengths[i]));
    offset += static_cast<std::size_t>(lengths[i]);
  }
  return 0;
}
