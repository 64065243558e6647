// CRTPRSPacket: a Reed-Solomon parity packet. It keeps the ordinary RTP
// header rules and opens its payload with an 8-byte RS header.
//
// It adds no data members and overrides nothing, so that arrays of it can
// be indexed with the size of CTevRtpPacket.
//
// Received RS packets are plain CTevRtpPacket objects, so every RS header
// accessor is offered twice: as a static member taking any CTevRtpPacket
// (the form the receive path uses), and as a member of CRTPRSPacket that
// forwards to it. Both find the RS header at the packet's payload pointer.
// The RS header must lie inside the buffer (payload pointer + 8 bytes): on
// a shorter buffer the getters return 0 and the setters do nothing.
#ifndef TEVRTP_RTP_RS_PACKET_H
#define TEVRTP_RTP_RS_PACKET_H

#include "tev_rtp_packet.h"
#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

class TEVRTP_API CRTPRSPacket : public CTevRtpPacket {
 public:
  // Zeroed buffer of exactly size bytes, version 2.
  CRTPRSPacket(int size = 1248);
  // Received bytes, as the CTevRtpPacket byte constructor.
  CRTPRSPacket(unsigned char* data, int len);
  CRTPRSPacket(CRTPRSPacket& other);
  CRTPRSPacket& operator=(const CRTPRSPacket& other);
  virtual ~CRTPRSPacket();

  // The RS header at payload offset 0, fields in wire order: the block's
  // first media sequence number (16 bits), the length recovery (16), this
  // packet's index among the m parity packets, m, k (as rs_mask), and one
  // reserved byte.
  unsigned short get_rs_sequence_number_base() const;
  void set_rs_sequence_number_base(unsigned short sn_base);
  unsigned short get_rs_recover_length() const;
  void set_rs_recover_length(unsigned short length);
  unsigned char get_rs_index() const;
  void set_rs_index(unsigned char index);
  unsigned char get_rs_count() const;
  void set_rs_count(unsigned char count);
  unsigned char get_rs_mask() const;
  void set_rs_mask(unsigned char k);

  // The same accessors over any packet object.
  static unsigned short TEVRTP_CALL get_rs_sequence_number_base(const CTevRtpPacket& packet);
  static void TEVRTP_CALL set_rs_sequence_number_base(CTevRtpPacket& packet, unsigned short sn_base);
  static unsigned short TEVRTP_CALL get_rs_recover_length(const CTevRtpPacket& packet);
  static void TEVRTP_CALL set_rs_recover_length(CTevRtpPacket& packet, unsigned short length);
  static unsigned char TEVRTP_CALL get_rs_index(const CTevRtpPacket& packet);
  static void TEVRTP_CALL set_rs_index(CTevRtpPacket& packet, unsigned char index);
  static unsigned char TEVRTP_CALL get_rs_count(const CTevRtpPacket& packet);
  static void TEVRTP_CALL set_rs_count(CTevRtpPacket& packet, unsigned char count);
  static unsigned char TEVRTP_CALL get_rs_mask(const CTevRtpPacket& packet);
  static void TEVRTP_CALL set_rs_mask(CTevRtpPacket& packet, unsigned char k);
};

static_assert(sizeof(CRTPRSPacket) == sizeof(CTevRtpPacket),
              "CRTPRSPacket adds no data: arrays of it are indexed with the base size");

#pragma pack(pop)

#endif  // TEVRTP_RTP_RS_PACKET_H
