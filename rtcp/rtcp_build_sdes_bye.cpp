// Source descriptions and goodbyes.
#include "rtcp_stack.h"

#include <cassert>

using tevrtp::ByteWriter;
namespace rtcp = tevrtp::rtcp;

// RFC 3550 section 6.5 (SDES, PT=202):
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |V=2|P|    SC   |  PT=SDES=202  |             length            |
//  +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
//  |                          SSRC/CSRC_1                          |
//  |                           SDES items                          |
//  +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
//  |                          SSRC/CSRC_2 ...                      |
// The room check reserves the largest chunk for each one, whatever the
// texts, so a caller can size the buffer from the count alone.
int CTevRTCPStack::BuildSDESPacket(const rtcp_sdes_chunk_t* chunks, int count, unsigned char* buf, int* len) {
  if (chunks == nullptr || buf == nullptr || len == nullptr || *len <= 0) return -1;
  if (count < 0 || count > rtcp::kMaxCount) return -1;
  for (int i = 0; i < count; ++i) {
    if (!Form().CanWriteItem(chunks[i].type, chunks[i].length)) return -1;
  }
  const std::size_t reserved = rtcp::kHeaderBytes + static_cast<std::size_t>(rtcp::kSDESChunkReserve) * count;
  if (!HasRoom(len, reserved)) return -1;

  const ByteWriter w(buf, reserved);
  WriteHeader(w, static_cast<unsigned>(count), rtcp::kTypeSDES);
  std::size_t offset = rtcp::kHeaderBytes;
  for (int i = 0; i < count; ++i) {
    const std::size_t written = PutSDESChunk(w, offset, chunks[i]);
    assert(written != 0 && "the reservation covers the largest chunk");
    offset += written;
  }
  *len = static_cast<int>(offset);
  SetLength(w, offset);
  return 0;
}

// RFC 3550 section 6.6 (BYE, PT=203), without the optional reason:
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |V=2|P|    SC   |   PT=BYE=203  |             length            |
//  |                           SSRC/CSRC                           |
//  :                              ...                              :
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
int CTevRTCPStack::BuildBYEPacket(const uint32_t* ssrcs, int count, unsigned char* buf, int* len) {
  if (ssrcs == nullptr || buf == nullptr || len == nullptr || *len <= 0) return -1;
  if (count < 0 || count > rtcp::kMaxCount) return -1;
  const std::size_t required = rtcp::kHeaderBytes + 4u * static_cast<std::size_t>(count);
  if (!HasRoom(len, required)) return -1;

  const ByteWriter w(buf, required);
  WriteHeader(w, static_cast<unsigned>(count), rtcp::kTypeBYE);
  SetLength(w, required);
  for (int i = 0; i < count; ++i) PutWord32(w, rtcp::kHeaderBytes + 4u * static_cast<std::size_t>(i), ssrcs[i]);
  return 0;
}
