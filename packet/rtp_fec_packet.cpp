// CRTPFECPacket: the fixed 12-byte header rule and the XOR FEC header accessors.
#include "rtp_fec_packet.h"

#include "packet_bytes.h"
#include "xor_fec_header.h"

using tevrtp::rtp::kFixedHeaderSize;
using tevrtp::rtp::XorFecHeader;

namespace {

// Within the buffer, not the packet size: a packet being built has no
// size yet.
XorFecHeader FecHeader(const CTevRtpPacket& p) { return XorFecHeader::In(tevrtp::PacketReader(p)); }
// Chosen for a non-const packet, so the setters below get a view that can write; the const getters
// take the read-only overload above.
XorFecHeader FecHeader(CTevRtpPacket& p) { return XorFecHeader::In(tevrtp::PacketWriter(p)); }

}  // namespace

CRTPFECPacket::CRTPFECPacket(int size) : CTevRtpPacket(size) {}

// The base constructor derived the payload size with the base header rule;
// an FEC packet's header is always 12 bytes.
CRTPFECPacket::CRTPFECPacket(unsigned char* data, int len) : CTevRtpPacket(data, len) {
  // For example, 1000 bytes give a payload of 988, whatever CC and X say. When the base did not
  // end up with len as its packet size, its own payload size stands.
  if (m_packet_size == len && len > 0) m_payload_size = m_packet_size - static_cast<int>(kFixedHeaderSize);
}

// While the base copy constructor runs, overrides of this class are not yet in effect, so the
// payload size is derived again here; an empty packet keeps what the base set.
CRTPFECPacket::CRTPFECPacket(CRTPFECPacket& other) : CTevRtpPacket(other) {
  if (m_packet_size > 0) m_payload_size = m_packet_size - static_cast<int>(kFixedHeaderSize);
}

// Unlike in the constructors, the object is already complete, so a virtual call made by the base
// operator reaches this class's overrides.
CRTPFECPacket& CRTPFECPacket::operator=(const CRTPFECPacket& other) {
  CTevRtpPacket::operator=(other);
  return *this;
}

CRTPFECPacket::~CRTPFECPacket() = default;

// A nonzero CC announces no CSRC list here: the bytes behind the fixed header are payload, so
// there is no source to read and the setter must not write one.
unsigned int CRTPFECPacket::get_contrib_source(int) const { return 0; }
void CRTPFECPacket::set_contrib_source(int, unsigned int) {}
// With CC = 3 the usual RTP rule would give 12 + 3 * 4 = 24; here it stays 12.
int CRTPFECPacket::get_header_size() const { return static_cast<int>(kFixedHeaderSize); }
// Returns false even with the X bit set, and leaves the output arguments untouched.
bool CRTPFECPacket::get_extension(unsigned short, unsigned char*, int*) const { return false; }
void CRTPFECPacket::set_extension(unsigned short, unsigned char*, int) {}
bool CRTPFECPacket::validate() { return CTevRtpPacket::validate(); }

unsigned short CRTPFECPacket::get_fec_sequence_number_base() const { return FecHeader(*this).sn_base(); }
void CRTPFECPacket::set_fec_sequence_number_base(unsigned short sn_base) { FecHeader(*this).set_sn_base(sn_base); }
unsigned short CRTPFECPacket::get_fec_recover_length() const { return FecHeader(*this).length_recovery(); }
void CRTPFECPacket::set_fec_recover_length(unsigned short length) { FecHeader(*this).set_length_recovery(length); }
// This flag lives in the FEC header; get_fec_recover_extension_flag reads the X bit of the RTP
// header instead.
bool CRTPFECPacket::get_fec_extension_flag() const { return FecHeader(*this).extension(); }
void CRTPFECPacket::set_fec_extension_flag(bool on) { FecHeader(*this).set_extension(on); }
unsigned char CRTPFECPacket::get_fec_recover_payload_type() const { return FecHeader(*this).pt_recovery(); }
void CRTPFECPacket::set_fec_recover_payload_type(unsigned char pt) { FecHeader(*this).set_pt_recovery(pt); }
unsigned int CRTPFECPacket::get_fec_mask() const { return FecHeader(*this).mask(); }
void CRTPFECPacket::set_fec_mask(unsigned int mask) { FecHeader(*this).set_mask(mask); }
unsigned int CRTPFECPacket::get_fec_recover_timestamp() const { return FecHeader(*this).ts_recovery(); }
void CRTPFECPacket::set_fec_recover_timestamp(unsigned int ts) { FecHeader(*this).set_ts_recovery(ts); }

// The pad, extension, CSRC count and marker recovery values are read from the packet's own RTP
// header, not from the FEC header.
bool CRTPFECPacket::get_fec_recover_pad_flag() const { return get_pad_flag(); }
bool CRTPFECPacket::get_fec_recover_extension_flag() const { return get_extension_flag(); }
unsigned int CRTPFECPacket::get_fec_recover_contrib_src_count() const {
  return static_cast<unsigned int>(get_contrib_src_count());
}
bool CRTPFECPacket::get_fec_recover_marker_flag() const { return get_marker_flag(); }
