// The RFC 3550 fixed header and CSRC list of CTevRtpPacket (section 5.1):
//
//  0                   1                   2                   3
//  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
// |V=2|P|X|  CC   |M|     PT      |       sequence number         |
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
// |                           timestamp                           |
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
// |           synchronization source (SSRC) identifier            |
// +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+=+
// |            contributing source (CSRC) identifiers             |
// |                             ....                              |
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
// | defined by profile (5.3.1)    |           length              |
// +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
#include "tev_rtp_packet.h"

#include "packet_bytes.h"

using tevrtp::ReadU16Or0;
using tevrtp::ReadU32Or0;
using tevrtp::ReadU8Or0;

namespace {

constexpr std::uint8_t kPadBit = 0x20;
constexpr std::uint8_t kExtensionBit = 0x10;
constexpr std::uint8_t kMarkerBit = 0x80;
constexpr int kMaxCsrcIndex = 14;

// The header size rule over the first byte, the extension length and the
// CSRC count: 12 + 4 * CC, plus the extension part modulo 65536.
int HeaderSizeFrom(std::uint8_t byte0, std::uint16_t extension_words) {
  int size = 12 + 4 * (byte0 & 0x0F);
  if (byte0 & kExtensionBit) size += (4 + 4 * extension_words) & 0xFFFF;
  return size;
}

void SetBits(CTevRtpPacket& packet, std::size_t offset, std::uint8_t mask, std::uint8_t bits) {
  tevrtp::ByteWriter w = tevrtp::PacketWriter(packet);
  if (!w.Has(offset, 1)) return;
  w.U8(offset, static_cast<std::uint8_t>((w.data()[offset] & ~mask) | (bits & mask)));
}

}  // namespace

unsigned int CTevRtpPacket::get_version() const { return ReadU8Or0(tevrtp::PacketReader(*this), 0) >> 6; }
void CTevRtpPacket::set_version(unsigned int v) { SetBits(*this, 0, 0xC0, static_cast<std::uint8_t>((v & 3) << 6)); }
bool CTevRtpPacket::get_pad_flag() const { return ReadU8Or0(tevrtp::PacketReader(*this), 0) & kPadBit; }
void CTevRtpPacket::set_pad_flag(bool on) { SetBits(*this, 0, kPadBit, on ? kPadBit : 0); }
bool CTevRtpPacket::get_extension_flag() const { return ReadU8Or0(tevrtp::PacketReader(*this), 0) & kExtensionBit; }
void CTevRtpPacket::set_extension_flag(bool on) { SetBits(*this, 0, kExtensionBit, on ? kExtensionBit : 0); }
int CTevRtpPacket::get_contrib_src_count() const { return ReadU8Or0(tevrtp::PacketReader(*this), 0) & 0x0F; }
void CTevRtpPacket::set_contrib_src_count(int n) { SetBits(*this, 0, 0x0F, static_cast<std::uint8_t>(n)); }
bool CTevRtpPacket::get_marker_flag() const { return ReadU8Or0(tevrtp::PacketReader(*this), 1) & kMarkerBit; }
void CTevRtpPacket::set_marker_flag(bool on) { SetBits(*this, 1, kMarkerBit, on ? kMarkerBit : 0); }
unsigned int CTevRtpPacket::get_payload_type() const { return ReadU8Or0(tevrtp::PacketReader(*this), 1) & 0x7F; }
void CTevRtpPacket::set_payload_type(unsigned int pt) { SetBits(*this, 1, 0x7F, static_cast<std::uint8_t>(pt)); }

unsigned short CTevRtpPacket::get_sequence_number() const { return ReadU16Or0(tevrtp::PacketReader(*this), 2); }
void CTevRtpPacket::set_sequence_number(unsigned short seq) { tevrtp::PacketWriter(*this).U16(2, seq); }
unsigned int CTevRtpPacket::get_timestamp() const { return ReadU32Or0(tevrtp::PacketReader(*this), 4); }
void CTevRtpPacket::set_timestamp(unsigned int ts) { tevrtp::PacketWriter(*this).U32(4, ts); }
unsigned int CTevRtpPacket::get_sync_source() const { return ReadU32Or0(tevrtp::PacketReader(*this), 8); }
void CTevRtpPacket::set_sync_source(unsigned int ssrc) { tevrtp::PacketWriter(*this).U32(8, ssrc); }

unsigned int CTevRtpPacket::get_contrib_source(int i) const {
  if (i < 0) return 0;
  return ReadU32Or0(tevrtp::PacketReader(*this), tevrtp::kCsrcListOffset + 4 * static_cast<std::size_t>(i));
}

// Growing the CSRC list moves whatever follows it (extension, payload) to
// behind the new last entry; the words in between are left as they were.
void CTevRtpPacket::set_contrib_source(int i, unsigned int csrc) {
  if (i < 0 || i > kMaxCsrcIndex) return;
  tevrtp::ByteWriter w = tevrtp::PacketWriter(*this);
  const std::size_t slot = tevrtp::kCsrcListOffset + 4 * static_cast<std::size_t>(i);
  const int count = get_contrib_src_count();
  if (i >= count) {
    const int header = get_header_size();
    if (m_payload_size < 0) return;
    const std::size_t old_end = tevrtp::kCsrcListOffset + 4 * static_cast<std::size_t>(count);
    // An extension length that wraps the header size to the CSRC list's end
    // leaves the extension's own 4 bytes out of the tail, so the grown
    // header would be measured past what was moved: refused.
    if (get_extension_flag() && static_cast<std::size_t>(header) < old_end + 4) return;
    const std::size_t new_end = slot + 4;
    const std::size_t tail = static_cast<std::size_t>(header) - old_end + static_cast<std::size_t>(m_payload_size);
    if (!w.Has(old_end, tail) || !w.Has(new_end, tail)) return;
    w.Move(new_end, old_end, tail);
    set_contrib_src_count(i + 1);
    m_packet_size = get_header_size() + m_payload_size;
  }
  w.U32(slot, csrc);
}

int CTevRtpPacket::get_header_size() const {
  const tevrtp::ByteReader r = tevrtp::PacketReader(*this);
  const std::uint8_t byte0 = ReadU8Or0(r, 0);
  return HeaderSizeFrom(byte0, ReadU16Or0(r, tevrtp::kCsrcListOffset + 4 * (byte0 & 0x0F) + 2));
}

int CTevRtpPacket::get_header_size(unsigned char* p) {
  if (p == nullptr) return 0;
  std::uint16_t words = 0;
  if (p[0] & kExtensionBit) words = tevrtp::LoadBE16(p + tevrtp::kCsrcListOffset + 4 * (p[0] & 0x0F) + 2);
  return HeaderSizeFrom(p[0], words);
}

unsigned char* CTevRtpPacket::get_payload_ptr(unsigned char* p) {
  if (p == nullptr) return nullptr;
  return p + get_header_size(p);
}

unsigned char* CTevRtpPacket::get_extension(unsigned short, unsigned char* p) {
  if (p == nullptr || !(p[0] & kExtensionBit)) return nullptr;
  return p + 16 + 4 * (p[0] & 0x0F);
}

unsigned short CTevRtpPacket::get_sequence_number(unsigned char* p) { return tevrtp::LoadBE16(p + 2); }
void CTevRtpPacket::set_sequence_number(unsigned char* p, unsigned short seq) { tevrtp::StoreBE16(p + 2, seq); }
unsigned int CTevRtpPacket::get_timestamp(unsigned char* p) { return tevrtp::LoadBE32(p + 4); }
void CTevRtpPacket::set_timestamp(unsigned char* p, unsigned int ts) { tevrtp::StoreBE32(p + 4, ts); }
unsigned char CTevRtpPacket::get_payload_type(unsigned char* p) { return p[1] & 0x7F; }
unsigned int CTevRtpPacket::get_ssrc(unsigned char* p) { return tevrtp::LoadBE32(p + 8); }
