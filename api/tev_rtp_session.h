// The RTP session exported to the host: one object per media stream that
// packetizes H.264/SVC NAL units, computes XOR and Reed-Solomon FEC packets
// over them, and on the receiving side stores, repairs and reassembles what
// arrives and hands complete NAL units to the host's sink.
//
// Binary layout: hosts may declare these interfaces themselves, so the
// order of the virtual operations below is part of the interface. Both
// classes start with a virtual destructor (on Windows the one deleting
// destructor slot of the Microsoft ABI, tevrtp_abi.h); a host that declares
// ITevRTPSessionSink itself must do the same, so that OnRTPPacket lands in
// the same slot.
//
// Ownership: packet arrays, NAL buffers and the sink stay the host's. The
// packet given to OnRTPPacket is owned by the session and valid only during
// the call; the sink copies what it needs and never deletes it.
//
// Threads: a session has no lock; one thread at a time per session, and the
// sink runs on that thread inside InputReceivedData or ForceHandoverFrame.
// Sessions on different threads need no lock of the host between them, RS
// generation and recovery included: what they share guards itself.
#ifndef TEVRTP_TEV_RTP_SESSION_H
#define TEVRTP_TEV_RTP_SESSION_H

#include "tev_rtp_packet.h"
#include "tevrtp_abi.h"
#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

// Implemented by the host; receives delivered packets.
class ITevRTPSessionSink {
 public:
  // Never called by the library; present so that OnRTPPacket keeps its slot.
  TEVRTP_INTERFACE_DESTRUCTOR_SLOT(ITevRTPSessionSink)
  // One delivered packet: packet type packet_type_complete for whole NAL
  // units, packet_type_partial for a unit handed over incomplete. The
  // result is not used.
  virtual int OnRTPPacket(CTevRtpPacket* packet) = 0;
  TEVRTP_INTERFACE_DESTRUCTOR_TAIL(ITevRTPSessionSink)
};

// Every operation returns 0 on success and -1 on a bad argument or a packet
// too small for what it must hold; a few return 1 when they did nothing. No
// exception leaves a call: running out of memory inside one gives -1 and an
// error trace line.
class ITevRTPSession {
 public:
  TEVRTP_INTERFACE_DESTRUCTOR_SLOT(ITevRTPSession)

  // One STAP-A packet (RFC 6184 section 5.7.1) of nal_count units;
  // nal_len and nal_buf are parallel arrays.
  virtual int CreateStapaPacket(unsigned int timestamp, int nal_count, int* nal_len, unsigned char** nal_buf,
                                CTevRtpPacket* pRtpPacket) = 0;
  // packet_count FU-A packets (RFC 6184 section 5.8) of one unit;
  // pRtpPacket is an array of packet_count objects. packet_count 1 builds a
  // single NAL unit packet.
  virtual int CreateFuaPackets(unsigned int timestamp, int nal_len, unsigned char* nal_buf, int packet_count,
                               CTevRtpPacket* pRtpPacket) = 0;
  // One single NAL unit packet (RFC 6184 section 5.6).
  virtual int CreateSinglePacket(unsigned int timestamp, int nal_len, unsigned char* nal_buf,
                                 CTevRtpPacket* pRtpPacket) = 0;
  // One XOR FEC packet (payload type 110) over the packets of the array that
  // bit (i mod 32) of mask selects. pFecPacket should be a CRTPFECPacket
  // with room for 24 bytes plus the longest selected packet's bytes after
  // its 12-byte header.
  virtual int CreateXorFecPackets(CTevRtpPacket* pPacket, int packetNum, unsigned int mask,
                                  CTevRtpPacket* pFecPacket) = 0;
  // fecNum Reed-Solomon FEC packets (payload type 111) over packetNum
  // packets of consecutive sequence numbers; each FEC packet needs room for
  // 20 bytes plus the longest media packet. 1 when no code model exists.
  virtual int CreateRsFecPackets(CTevRtpPacket* pPacket, int packetNum, CTevRtpPacket* pFecPacket, int fecNum) = 0;
  // One received datagram; receivedTime in milliseconds of the host's clock
  // (a step back counts as no time passed). 0 stored, used or a duplicate;
  // 1 an unknown payload type; -1 for null data, a datagram too short for
  // its headers, or one that could not be held for want of memory.
  virtual int InputReceivedData(unsigned char* data, int dataLen, unsigned int receivedTime) = 0;
  // Hands over every undelivered unit of the frame: 0 when something was
  // handed over, 1 when not, -1 when memory ran out on the way.
  virtual int ForceHandoverFrame(unsigned int timestamp) = 0;
  TEVRTP_INTERFACE_DESTRUCTOR_TAIL(ITevRTPSession)
};

TEVRTP_C_BEGIN
// *out receives a new session, or null for a version other than 2 (RTP
// version wanted by the host) or when it cannot be allocated.
TEVRTP_API void TEVRTP_CALL CreateTevRTPSession(ITevRTPSession** out, ITevRTPSessionSink* sink, unsigned int sourceId,
                                    int version);
// Destroys a session from CreateTevRTPSession; null is ignored.
TEVRTP_API void TEVRTP_CALL DestroyTevRTPSession(ITevRTPSession* session);
TEVRTP_C_END

#pragma pack(pop)

#endif  // TEVRTP_TEV_RTP_SESSION_H
