#include "rtp_rs_packet.h"

#include "packet_bytes.h"

namespace {

constexpr std::size_t kRsHeaderSize = 8;

// The RS header sits at the payload pointer, wherever the packet's own
// header rules (CC, X) put it; an RS header outside the buffer is empty.
tevrtp::ByteReader RsHeader(const CTevRtpPacket& p) {
  const int header = p.get_header_size();
  return tevrtp::PacketReader(p).Sub(static_cast<std::size_t>(header), kRsHeaderSize);
}
tevrtp::ByteWriter RsHeader(CTevRtpPacket& p) {
  const std::size_t header = static_cast<std::size_t>(p.get_header_size());
  tevrtp::ByteWriter w = tevrtp::PacketWriter(p);
  if (!w.Has(header, kRsHeaderSize)) return tevrtp::ByteWriter(nullptr, 0);
  return tevrtp::ByteWriter(w.data() + header, kRsHeaderSize);
}

}  // namespace

CRTPRSPacket::CRTPRSPacket(int size) : CTevRtpPacket(size) {}
CRTPRSPacket::CRTPRSPacket(unsigned char* data, int len) : CTevRtpPacket(data, len) {}
CRTPRSPacket::CRTPRSPacket(CRTPRSPacket& other) : CTevRtpPacket(other) {}
CRTPRSPacket& CRTPRSPacket::operator=(const CRTPRSPacket& other) {
  CTevRtpPacket::operator=(other);
  return *this;
}
CRTPRSPacket::~CRTPRSPacket() = default;

unsigned short CRTPRSPacket::get_rs_sequence_number_base(const CTevRtpPacket& packet) {
  return tevrtp::ReadU16Or0(RsHeader(packet), 0);
}
void CRTPRSPacket::set_rs_sequence_number_base(CTevRtpPacket& packet, unsigned short sn_base) {
  RsHeader(packet).U16(0, sn_base);
}
unsigned short CRTPRSPacket::get_rs_recover_length(const CTevRtpPacket& packet) {
  return tevrtp::ReadU16Or0(RsHeader(packet), 2);
}
void CRTPRSPacket::set_rs_recover_length(CTevRtpPacket& packet, unsigned short length) {
  RsHeader(packet).U16(2, length);
}
unsigned char CRTPRSPacket::get_rs_index(const CTevRtpPacket& packet) { return tevrtp::ReadU8Or0(RsHeader(packet), 4); }
void CRTPRSPacket::set_rs_index(CTevRtpPacket& packet, unsigned char index) { RsHeader(packet).U8(4, index); }
unsigned char CRTPRSPacket::get_rs_count(const CTevRtpPacket& packet) { return tevrtp::ReadU8Or0(RsHeader(packet), 5); }
void CRTPRSPacket::set_rs_count(CTevRtpPacket& packet, unsigned char count) { RsHeader(packet).U8(5, count); }
unsigned char CRTPRSPacket::get_rs_mask(const CTevRtpPacket& packet) { return tevrtp::ReadU8Or0(RsHeader(packet), 6); }
void CRTPRSPacket::set_rs_mask(CTevRtpPacket& packet, unsigned char k) { RsHeader(packet).U8(6, k); }

unsigned short CRTPRSPacket::get_rs_sequence_number_base() const { return get_rs_sequence_number_base(*this); }
void CRTPRSPacket::set_rs_sequence_number_base(unsigned short sn_base) { set_rs_sequence_number_base(*this, sn_base); }
unsigned short CRTPRSPacket::get_rs_recover_length() const { return get_rs_recover_length(*this); }
void CRTPRSPacket::set_rs_recover_length(unsigned short length) { set_rs_recover_length(*this, length); }
unsigned char CRTPRSPacket::get_rs_index() const { return get_rs_index(*this); }
void CRTPRSPacket::set_rs_index(unsigned char index) { set_rs_index(*this, index); }
unsigned char CRTPRSPacket::get_rs_count() const { return get_rs_count(*this); }
void CRTPRSPacket::set_rs_count(unsigned char count) { set_rs_count(*this, count); }
unsigned char CRTPRSPacket::get_rs_mask() const { return get_rs_mask(*this); }
void CRTPRSPacket::set_rs_mask(unsigned char k) { set_rs_mask(*this, k); }
