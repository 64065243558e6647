// CRTPRSPacket: the RS FEC header accessors, as members and over any packet.
#include "rtp_rs_packet.h"

#include "packet_bytes.h"
#include "rs_fec_header.h"

using tevrtp::rtp::RsFecHeader;

namespace {

// At the payload pointer and within the buffer, wherever the packet's own
// header rules (CC, X) put it.
RsFecHeader RsHeader(const CTevRtpPacket& p) {
  // The header size is worked out again on each call, so the offset follows the current CC and X.
  // With CC = 2 and X clear it is 12 + 4 * 2 = 20, and the RS header takes bytes 20 to 27.
  // Changing the CC or X bits alone after the RS fields are written makes later reads look in the
  // wrong place.
  return RsFecHeader::At(tevrtp::PacketReader(p).From(static_cast<std::size_t>(p.get_header_size())));
}
RsFecHeader RsHeader(CTevRtpPacket& p) {
  // Chosen for a non-const packet, so the setters write straight into its buffer through a
  // temporary view. The view is cut to the RS header's size.
  return RsFecHeader::At(tevrtp::PacketWriter(p).Sub(
      static_cast<std::size_t>(p.get_header_size()), tevrtp::rtp::kRsFecHeaderSize));
}

}  // namespace

// With no CSRC list or extension, a size below 12 + 8 = 20 leaves no room for the RS header.
CRTPRSPacket::CRTPRSPacket(int size) : CTevRtpPacket(size) {}
CRTPRSPacket::CRTPRSPacket(unsigned char* data, int len) : CTevRtpPacket(data, len) {}
// The parameter is a non-const reference, so a const packet cannot be copied this way.
CRTPRSPacket::CRTPRSPacket(CRTPRSPacket& other) : CTevRtpPacket(other) {}
CRTPRSPacket& CRTPRSPacket::operator=(const CRTPRSPacket& other) {
  // The base assignment is enough because this class has no fields of its own.
  CTevRtpPacket::operator=(other);
  return *this;
}
CRTPRSPacket::~CRTPRSPacket() = default;

unsigned short CRTPRSPacket::get_rs_sequence_number_base(const CTevRtpPacket& packet) {
  return RsHeader(packet).sn_base();
}
void CRTPRSPacket::set_rs_sequence_number_base(CTevRtpPacket& packet, unsigned short sn_base) {
  RsHeader(packet).set_sn_base(sn_base);
}
unsigned short CRTPRSPacket::get_rs_recover_length(const CTevRtpPacket& packet) {
  return RsHeader(packet).length_recovery();
}
void CRTPRSPacket::set_rs_recover_length(CTevRtpPacket& packet, unsigned short length) {
  RsHeader(packet).set_length_recovery(length);
}
unsigned char CRTPRSPacket::get_rs_index(const CTevRtpPacket& packet) { return RsHeader(packet).index(); }
void CRTPRSPacket::set_rs_index(CTevRtpPacket& packet, unsigned char index) { RsHeader(packet).set_index(index); }
unsigned char CRTPRSPacket::get_rs_count(const CTevRtpPacket& packet) { return RsHeader(packet).parity_count(); }
void CRTPRSPacket::set_rs_count(CTevRtpPacket& packet, unsigned char count) {
  RsHeader(packet).set_parity_count(count);
}
// A plain count despite the name: k = 10 is stored as 10, not as ten set bits.
unsigned char CRTPRSPacket::get_rs_mask(const CTevRtpPacket& packet) { return RsHeader(packet).source_count(); }
void CRTPRSPacket::set_rs_mask(CTevRtpPacket& packet, unsigned char k) { RsHeader(packet).set_source_count(k); }

// Passing *this selects the static overload; without it the member would call itself forever.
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
