// A session made with options, and the statistics of any session.
//
// A session made with options takes RTP version 2 only: a datagram of
// another version is dropped and counted (filteredVersion), and
// InputReceivedData returns 1 for it, as it does for a datagram the SSRC
// filter refuses. A warning line goes out at the 1st, 2nd, 4th, 8th ...
// refusal of each kind, with the count.
//
// Both structs carry their own size as their first field, so that a host
// built against this header keeps working with a later library whose
// structs have grown: the host sets `size` to sizeof the struct it knows,
// and the library reads (options) or writes (statistics) only that much.
// Every field is a 32-bit integer, which lays the structs out alike for
// every compiler and ABI that a host may use (tevrtp_abi.h).
//
// Options a later size may add come after the last field below; a field
// the host's size does not reach keeps its default.
#ifndef TEVRTP_TEV_RTP_SESSION_OPTIONS_H
#define TEVRTP_TEV_RTP_SESSION_OPTIONS_H

#include <stdint.h>

#include "tev_rtp_session.h"
#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

struct TevRTPSessionOptions {
  // sizeof(TevRTPSessionOptions) as the host was built with it.
  uint32_t size;
  // The SSRC the session writes into the packets it builds.
  uint32_t sourceId;
  // Payload types (0 ... 127, all three different): media (default 98),
  // XOR FEC (110) and Reed-Solomon FEC (111), both ways.
  uint32_t mediaPayloadType;
  uint32_t xorFecPayloadType;
  uint32_t rsFecPayloadType;
  // 1: a received media packet is taken only when its SSRC is
  // acceptedSource, an FEC packet only when it is acceptedFecSource (the
  // same value when FEC shares the media's SSRC; another when the sender
  // gives FEC an SSRC of its own, as SRTP needs); others are dropped and
  // counted. 0 (default): any SSRC, as with CreateTevRTPSession.
  uint32_t filterSource;
  uint32_t acceptedSource;
  uint32_t acceptedFecSource;
  // Milliseconds of the host's clock a frame is kept after its first
  // packet before it is dropped (1 ... 600000, default 5000).
  uint32_t frameLifetimeMs;
  // 1: the units of a frame are delivered in sequence order, the decoding
  // order: a complete unit waits behind a missing or incomplete earlier
  // unit of its frame until FEC fills the gap or the host forces the frame
  // out (ForceHandoverFrame); when the frame expires, its complete units
  // that still wait are delivered in sequence order and the incomplete
  // ones go with it. 0 (default): each unit as it completes, as with
  // CreateTevRTPSession.
  uint32_t decodingOrder;
  // The video payload format, both ways: TEVRTP_CODEC_H264 (0, default;
  // RFC 6184, as with CreateTevRTPSession) or TEVRTP_CODEC_H265 (1; RFC
  // 7798: single NAL unit packets with the two-byte NAL unit header,
  // aggregation packets, fragmentation units, no DONL fields). A host
  // struct that ends before this field makes an H.264 session.
  uint32_t codec;
  // Milliseconds after a frame's first packet during which FEC that covers
  // its packets may still arrive (1 ... frameLifetimeMs). Past it the
  // payloads of the frame's complete, delivered units leave the session
  // and FEC for the frame is let go; their numbers still refuse duplicates
  // until the frame's lifetime ends. Memory then follows bitrate times the
  // horizon rather than times the lifetime. 0 (default): the frame
  // lifetime, as with CreateTevRTPSession. A host whose size ends before
  // this field gets the default.
  uint32_t repairHorizonMs;
};

#define TEVRTP_CODEC_H264 0u
#define TEVRTP_CODEC_H265 1u

// Every counter of a session, modulo 2^32. Datagrams count once as
// received and then once where they went.
struct TevRTPSessionStatistics {
  // Set by the host to sizeof(TevRTPSessionStatistics) as it knows it.
  uint32_t size;
  // Send side.
  uint32_t createdMediaPackets;
  uint32_t createdFecPackets;
  // Receive side: what came in.
  uint32_t receivedDatagrams;
  uint32_t receivedBytes;
  uint32_t receivedMediaPackets;
  uint32_t receivedFecPackets;
  // Where it went: taken (a number not held yet; an FEC packet is then
  // kept or let go as it may still serve), duplicate, or dropped before
  // the store.
  uint32_t storedMediaPackets;
  uint32_t duplicateMediaPackets;
  uint32_t storedFecPackets;
  uint32_t duplicateFecPackets;
  uint32_t malformedDatagrams;      // shorter than their headers
  uint32_t unknownPayloadType;
  uint32_t filteredVersion;         // RTP version other than 2 (options only)
  uint32_t filteredSource;          // SSRC other than acceptedSource
  // Repair and delivery.
  uint32_t recoveredMediaPackets;
  uint32_t deliveredUnits;          // complete NAL units handed to the sink
  uint32_t deliveredPartialUnits;   // incomplete units handed over
  uint32_t deliveredBytes;
  // Frames that left by age, and what each cap dropped.
  uint32_t expiredFrames;
  uint32_t heldBytesCapFrames;      // frames dropped at the held-bytes cap
  uint32_t keptFecCapPackets;       // kept FEC packets dropped at their cap
  uint32_t fecOutOfReachPackets;    // FEC packets not kept: window out of reach
  uint32_t recoveredBytesCapPackets;  // rebuilt packets dropped at their cap
  uint32_t unitBoundCuts;           // units cut at the joined-unit bound
  // Frames seen whole: every packet from the frame's first to its marker
  // packet held (counted once, by sessions with decodingOrder).
  uint32_t framesCompleted;
};

TEVRTP_C_BEGIN
// Fills *options with the defaults above, size included; sourceId 0.
TEVRTP_API void TEVRTP_CALL InitTevRTPSessionOptions(struct TevRTPSessionOptions* options);
// *out receives a new session made with *options: 0, or -1 with *out null
// and an error line for a null argument, a size below the first version's
// or above this library's, or a value out of range. The session is
// destroyed with DestroyTevRTPSession.
TEVRTP_API int TEVRTP_CALL CreateTevRTPSessionWithOptions(ITevRTPSession** out, ITevRTPSessionSink* sink,
                                                          const struct TevRTPSessionOptions* options);
// Copies the counters of a session from either factory into *stats, as
// far as stats->size reaches: 0, or -1 for a null argument or a size below
// 4 + 4 bytes.
TEVRTP_API int TEVRTP_CALL GetTevRTPSessionStatistics(ITevRTPSession* session,
                                                      struct TevRTPSessionStatistics* stats);
// 1 when the frame of this timestamp is held whole: its first packet is
// known (the one after the previous frame's marker packet; for the first
// frame the session received, its lowest number), every packet from it on
// is held without a gap, and the last the frame holds carries the marker.
// 0 otherwise, an unknown frame included; -1 for a null session. A sender
// that marks the last packet of every packetizing call, as the documented
// calls do, makes a frame look whole while its later units are on the way;
// TevRTPPacketizeAccessUnit marks the access unit's last packet only.
TEVRTP_API int TEVRTP_CALL TevRTPIsFrameComplete(ITevRTPSession* session, unsigned int timestamp);
TEVRTP_C_END

#pragma pack(pop)

#endif  // TEVRTP_TEV_RTP_SESSION_OPTIONS_H
