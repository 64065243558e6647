// CRTPFECPacket: an XOR parity packet. Its RTP header is always the 12-byte
// fixed header (CC and X carry recovery values, not a CSRC list or an
// extension), and its payload opens with the 12-byte FEC header of RFC 2733.
//
// It adds no data members, so that arrays of it can be indexed with the
// size of CTevRtpPacket.
//
// The FEC header accessors need the 24 bytes of RTP and FEC header inside
// the buffer: on a shorter buffer the getters return 0 and the setters do
// nothing.
#ifndef TEVRTP_RTP_FEC_PACKET_H
#define TEVRTP_RTP_FEC_PACKET_H

#include "tev_rtp_packet.h"
#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

class TEVRTP_API CRTPFECPacket : public CTevRtpPacket {
 public:
  // Zeroed buffer of exactly size bytes, version 2.
  CRTPFECPacket(int size = 1248);
  // Received bytes: buffer of max(len, 1248) bytes, packet size len,
  // payload size len - 12 whatever CC and X say.
  CRTPFECPacket(unsigned char* data, int len);
  // Copy of other's packet bytes and packet type; payload size = packet size - 12.
  CRTPFECPacket(CRTPFECPacket& other);
  CRTPFECPacket& operator=(const CRTPFECPacket& other);
  virtual ~CRTPFECPacket();

  // No CSRC list: always 0.
  virtual unsigned int get_contrib_source(int i) const;
  // No CSRC list: does nothing.
  virtual void set_contrib_source(int i, unsigned int csrc);
  // Always 12.
  virtual int get_header_size() const;
  // No header extension: always false, nothing written.
  virtual bool get_extension(unsigned short id, unsigned char* out, int* len) const;
  // No header extension: does nothing.
  virtual void set_extension(unsigned short id, unsigned char* data, int len);
  // The RTP header checks, with the 12-byte header.
  virtual bool validate();

  // The raw-buffer statics of the base stay visible beside the overrides.
  using CTevRtpPacket::get_extension;
  using CTevRtpPacket::get_header_size;

  // The FEC header (RFC 2733 section 3.2) at payload offset 0, fields in
  // wire order: SN base, length recovery, E bit and PT recovery, the 24-bit
  // mask, TS recovery.
  unsigned short get_fec_sequence_number_base() const;
  void set_fec_sequence_number_base(unsigned short sn_base);
  unsigned short get_fec_recover_length() const;
  void set_fec_recover_length(unsigned short length);
  bool get_fec_extension_flag() const;
  void set_fec_extension_flag(bool on);
  unsigned char get_fec_recover_payload_type() const;
  // Keeps the E bit; only the low 7 bits of pt are stored.
  void set_fec_recover_payload_type(unsigned char pt);
  // The 24-bit mask; bit (0x800000 >> i) stands for SN base + i.
  unsigned int get_fec_mask() const;
  // Stores bits 23-0 of mask; the E / PT recovery byte is kept.
  void set_fec_mask(unsigned int mask);
  unsigned int get_fec_recover_timestamp() const;
  void set_fec_recover_timestamp(unsigned int ts);

  // Recovery values carried in the packet's own RTP header; they are
  // written with the CTevRtpPacket setters.
  bool get_fec_recover_pad_flag() const;
  bool get_fec_recover_extension_flag() const;
  unsigned int get_fec_recover_contrib_src_count() const;
  bool get_fec_recover_marker_flag() const;
};

static_assert(sizeof(CRTPFECPacket) == sizeof(CTevRtpPacket),
              "CRTPFECPacket adds no data: arrays of it are indexed with the base size");

#pragma pack(pop)

#endif  // TEVRTP_RTP_FEC_PACKET_H
