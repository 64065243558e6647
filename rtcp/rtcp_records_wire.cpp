// The records exchanged with the host, in their wire form.
#include "rtcp_stack.h"

using tevrtp::ByteReader;
using tevrtp::ByteWriter;

bool CTevRTCPStack::PutWord32(const ByteWriter& w, std::size_t offset, std::uint32_t value) {
  return w.U32(offset, value);
}

bool CTevRTCPStack::ReadWord32(const ByteReader& r, std::size_t offset, std::uint32_t* value) {
  return r.U32(offset, value);
}

// RFC 3550 section 6.4.1, sender information (20 bytes):
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |              NTP timestamp, most significant word             |
//  |             NTP timestamp, least significant word             |
//  |                         RTP timestamp                         |
//  |                     sender's packet count                     |
//  |                      sender's octet count                     |
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
bool CTevRTCPStack::PutSenderInfo(const ByteWriter& w, std::size_t offset, const rtcp_sender_info_t& info) {
  if (!w.Has(offset, tevrtp::rtcp::kSenderInfoBytes)) return false;
  PutWord32(w, offset, info.ntp_msw);
  PutWord32(w, offset + 4, info.ntp_lsw);
  PutWord32(w, offset + 8, info.rtp_timestamp);
  PutWord32(w, offset + 12, info.packet_count);
  PutWord32(w, offset + 16, info.octet_count);
  return true;
}

bool CTevRTCPStack::ReadSenderInfo(const ByteReader& r, std::size_t offset, rtcp_sender_info_t* info) {
  if (!r.Has(offset, tevrtp::rtcp::kSenderInfoBytes)) return false;
  ReadWord32(r, offset, &info->ntp_msw);
  ReadWord32(r, offset + 4, &info->ntp_lsw);
  ReadWord32(r, offset + 8, &info->rtp_timestamp);
  ReadWord32(r, offset + 12, &info->packet_count);
  ReadWord32(r, offset + 16, &info->octet_count);
  return true;
}

// RFC 3550 section 6.4.1, report block (24 bytes):
//  +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
//  |                 SSRC_1 (SSRC of first source)                 |
//  | fraction lost |       cumulative number of packets lost       |
//  |           extended highest sequence number received           |
//  |                      interarrival jitter                      |
//  |                         last SR (LSR)                         |
//  |                   delay since last SR (DLSR)                  |
//  +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
bool CTevRTCPStack::PutReportBlock(const ByteWriter& w, std::size_t offset, const rtcp_report_block_t& block) {
  if (!w.Has(offset, tevrtp::rtcp::kReportBlockBytes)) return false;
  PutWord32(w, offset, block.ssrc);
  w.U8(offset + 4, static_cast<std::uint8_t>(block.fraction_lost));
  w.U24(offset + 5, block.cumulative_lost);
  PutWord32(w, offset + 8, block.highest_seq);
  PutWord32(w, offset + 12, block.jitter);
  PutWord32(w, offset + 16, block.lsr);
  PutWord32(w, offset + 20, block.dlsr);
  return true;
}

bool CTevRTCPStack::ReadReportBlock(const ByteReader& r, std::size_t offset, rtcp_report_block_t* block) {
  if (!r.Has(offset, tevrtp::rtcp::kReportBlockBytes)) return false;
  std::uint8_t fraction = 0;
  std::uint32_t cumulative = 0;
  ReadWord32(r, offset, &block->ssrc);
  r.U8(offset + 4, &fraction);
  r.U24(offset + 5, &cumulative);
  block->fraction_lost = fraction;
  block->cumulative_lost = cumulative;
  ReadWord32(r, offset + 8, &block->highest_seq);
  ReadWord32(r, offset + 12, &block->jitter);
  ReadWord32(r, offset + 16, &block->lsr);
  ReadWord32(r, offset + 20, &block->dlsr);
  return true;
}

// RFC 3550 section 6.5, one chunk with one item:
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |                          SSRC/CSRC_1                          |
//  |     type      |    length     |  text ...                     |
//  |  ... text     |  zero bytes up to the end of the chunk        |
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
// The first zero byte doubles as the null item that ends the list; the
// form says how many there are. The chunk never exceeds the 264 bytes
// reserved for it.
std::size_t CTevRTCPStack::PutSDESChunk(const ByteWriter& w, std::size_t offset,
                                        const rtcp_sdes_chunk_t& chunk) const {
  const std::size_t itemEnd = 6u + chunk.length;
  const std::size_t size = Form().SDESChunkBytes(chunk.length);
  if (!w.Has(offset, size)) return 0;
  PutWord32(w, offset, chunk.ssrc);
  w.U8(offset + 4, chunk.type);
  w.U8(offset + 5, chunk.length);
  w.Copy(offset + 6, chunk.text, chunk.length);
  w.Fill(offset + itemEnd, 0, size - itemEnd);
  return size;
}

bool CTevRTCPStack::ReadSDESChunk(const ByteReader& r, std::size_t offset, rtcp_sdes_chunk_t* chunk,
                                  std::size_t* next) const {
  std::uint32_t ssrc = 0;
  std::uint8_t type = 0;
  std::uint8_t length = 0;
  if (!ReadWord32(r, offset, &ssrc) || !Form().ReadItems(r, offset + 4u, &type, &length, next)) return false;
  if (chunk != nullptr) {
    chunk->ssrc = ssrc;
    chunk->type = type;
    chunk->length = length;
    r.Copy(offset + 6u, length, chunk->text);
  }
  return true;
}

namespace tevrtp {
namespace rtcp {

bool FindNullItem(const ByteReader& r, std::size_t p, std::size_t* nullItem) {
  std::uint8_t type = 0;
  while (r.U8(p, &type)) {
    if (type == 0) {
      *nullItem = p;
      return true;
    }
    std::uint8_t length = 0;
    if (!r.U8(p + 1u, &length) || !r.Has(p + 2u, length)) return false;
    p += 2u + length;
  }
  return false;
}

}  // namespace rtcp
}  // namespace tevrtp
