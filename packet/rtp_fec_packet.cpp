#include "rtp_fec_packet.h"

#include "packet_bytes.h"

namespace {

// The FEC header follows the 12-byte RTP header; every accessor needs the
// whole 24 bytes in the buffer.
constexpr std::size_t kFecHeaderOffset = 12;
constexpr std::size_t kFecHeaderSize = 12;
constexpr std::uint8_t kFecExtensionBit = 0x80;

tevrtp::ByteReader FecHeader(const CTevRtpPacket& p) {
  return tevrtp::PacketReader(p).Sub(kFecHeaderOffset, kFecHeaderSize);
}
tevrtp::ByteWriter FecHeader(CTevRtpPacket& p) {
  tevrtp::ByteWriter w = tevrtp::PacketWriter(p);
  if (!w.Has(kFecHeaderOffset, kFecHeaderSize)) return tevrtp::ByteWriter(nullptr, 0);
  return tevrtp::ByteWriter(w.data() + kFecHeaderOffset, kFecHeaderSize);
}

}  // namespace

CRTPFECPacket::CRTPFECPacket(int size) : CTevRtpPacket(size) {}

// The base constructor derived the payload size with the base header rule;
// an FEC packet's header is always 12 bytes.
CRTPFECPacket::CRTPFECPacket(unsigned char* data, int len) : CTevRtpPacket(data, len) {
  if (m_packet_size == len && len > 0) m_payload_size = m_packet_size - 12;
}

CRTPFECPacket::CRTPFECPacket(CRTPFECPacket& other) : CTevRtpPacket(other) {
  if (m_packet_size > 0) m_payload_size = m_packet_size - 12;
}

CRTPFECPacket& CRTPFECPacket::operator=(const CRTPFECPacket& other) {
  CTevRtpPacket::operator=(other);
  return *this;
}

CRTPFECPacket::~CRTPFECPacket() = default;

unsigned int CRTPFECPacket::get_contrib_source(int) const { return 0; }
void CRTPFECPacket::set_contrib_source(int, unsigned int) {}
int CRTPFECPacket::get_header_size() const { return 12; }
bool CRTPFECPacket::get_extension(unsigned short, unsigned char*, int*) const { return false; }
void CRTPFECPacket::set_extension(unsigned short, unsigned char*, int) {}
bool CRTPFECPacket::validate() { return CTevRtpPacket::validate(); }

unsigned short CRTPFECPacket::get_fec_sequence_number_base() const { return tevrtp::ReadU16Or0(FecHeader(*this), 0); }
void CRTPFECPacket::set_fec_sequence_number_base(unsigned short sn_base) { FecHeader(*this).U16(0, sn_base); }
unsigned short CRTPFECPacket::get_fec_recover_length() const { return tevrtp::ReadU16Or0(FecHeader(*this), 2); }
void CRTPFECPacket::set_fec_recover_length(unsigned short length) { FecHeader(*this).U16(2, length); }

bool CRTPFECPacket::get_fec_extension_flag() const {
  return tevrtp::ReadU8Or0(FecHeader(*this), 4) & kFecExtensionBit;
}
void CRTPFECPacket::set_fec_extension_flag(bool on) {
  tevrtp::ByteWriter w = FecHeader(*this);
  if (!w.Has(4, 1)) return;
  const std::uint8_t rest = w.data()[4] & static_cast<std::uint8_t>(~kFecExtensionBit);
  w.U8(4, static_cast<std::uint8_t>(rest | (on ? kFecExtensionBit : 0)));
}
unsigned char CRTPFECPacket::get_fec_recover_payload_type() const {
  return tevrtp::ReadU8Or0(FecHeader(*this), 4) & 0x7F;
}
void CRTPFECPacket::set_fec_recover_payload_type(unsigned char pt) {
  tevrtp::ByteWriter w = FecHeader(*this);
  if (!w.Has(4, 1)) return;
  w.U8(4, static_cast<std::uint8_t>((w.data()[4] & kFecExtensionBit) | (pt & 0x7F)));
}

unsigned int CRTPFECPacket::get_fec_mask() const {
  std::uint32_t mask = 0;
  FecHeader(*this).U24(5, &mask);
  return mask;
}
void CRTPFECPacket::set_fec_mask(unsigned int mask) { FecHeader(*this).U24(5, mask & 0xFFFFFF); }
unsigned int CRTPFECPacket::get_fec_recover_timestamp() const { return tevrtp::ReadU32Or0(FecHeader(*this), 8); }
void CRTPFECPacket::set_fec_recover_timestamp(unsigned int ts) { FecHeader(*this).U32(8, ts); }

bool CRTPFECPacket::get_fec_recover_pad_flag() const { return get_pad_flag(); }
bool CRTPFECPacket::get_fec_recover_extension_flag() const { return get_extension_flag(); }
unsigned int CRTPFECPacket::get_fec_recover_contrib_src_count() const {
  return static_cast<unsigned int>(get_contrib_src_count());
}
bool CRTPFECPacket::get_fec_recover_marker_flag() const { return get_marker_flag(); }
