// Packetizing one access unit to an MTU: the NAL units of one frame in,
// single NAL unit, STAP-A and FU-A packets out (RFC 6184), each with at most
// mtu bytes of RTP payload, the marker bit on the access unit's last packet
// only (RFC 6184 section 5.1).
//
// The plan, in unit order: a unit longer than mtu bytes goes into FU-A
// packets, as few as keep every fragment within mtu (the FU-A split rule
// of CreateFuaPackets cuts ceil(nal_len / count) bytes per fragment over
// the whole unit, its header byte included, so the count is
// ceil(nal_len / (mtu - 2)) or, for a few lengths, one more); consecutive
// units that fit together into mtu bytes (1 + the sum of 2 + nal_len) go
// into one STAP-A packet; a unit that fits alone and joins no neighbour
// goes into a single NAL unit packet.
#ifndef TEVRTP_TEV_RTP_ACCESS_UNIT_H
#define TEVRTP_TEV_RTP_ACCESS_UNIT_H

#include "tev_rtp_packet.h"
#include "tev_rtp_session.h"
#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

TEVRTP_C_BEGIN
// The number of packets the access unit of nal_count units of the lengths
// nal_len needs at this mtu (3 ... 65535 payload bytes); -1 with an error
// line for null lengths, no unit, a unit of length below 1, or an mtu out
// of range.
TEVRTP_API int TEVRTP_CALL TevRTPAccessUnitPacketCount(int nal_count, const int* nal_len, int mtu);
// Builds the access unit's packets with session (its sequence numbers,
// payload types and SSRC) into packets[0 ...], an array of packet_capacity
// objects, each with room for 12 + mtu bytes. Returns the number of packets
// built, or -1 with an error line for the refusals of the count above, a
// null session, buffer or array, fewer packets than needed, or a packet too
// small for what it must hold; a refused call takes no sequence number and
// writes no packet.
TEVRTP_API int TEVRTP_CALL TevRTPPacketizeAccessUnit(ITevRTPSession* session, unsigned int timestamp, int nal_count,
                                                     const int* nal_len, unsigned char* const* nal_buf, int mtu,
                                                     CTevRtpPacket* packets, int packet_capacity);
TEVRTP_C_END

#pragma pack(pop)

#endif  // TEVRTP_TEV_RTP_ACCESS_UNIT_H
