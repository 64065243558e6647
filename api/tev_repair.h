// The repair loop for hosts: retransmission (RFC 4585 generic NACK answered
// with RFC 4588 RTX), reception reports (RFC 3550 A.3/A.8 statistics, the
// round trip from LSR/DLSR, a loss-run APP packet) and adaptive
// Reed-Solomon protection, as two objects, one per direction. Like the
// session they open no socket and own no thread: the host hands them what
// it sent and received with its own clock (microseconds, any origin, never
// going back) and sends what they write into its buffers.
//
// The sending side, beside the host's session:
//   - OnSentPacket for every media and FEC datagram sent (media packets are
//     kept for resending, within bounded history);
//   - OnReceivedRtcp for every RTCP compound packet that comes back;
//   - PollRetransmission until it gives 0: each call writes one RTX packet
//     to send now;
//   - GetFecPlan for the k, m and frames per block of the blocks that open
//     from now on (adaptive_fec);
//   - BuildSenderReport whenever the host sends an SR, which the receiver
//     echoes so that the sender can time the round trip.
// The receiving side, beside the host's receiving session:
//   - OnReceivedPacket for every RTP datagram received: media and FEC are
//     noted (the host hands them to InputReceivedData as they are), an RTX
//     packet is turned back into its original, written to the host's
//     buffer for InputReceivedData;
//   - OnReceivedRtcp for the sender's reports (for LSR/DLSR);
//   - PollRtcp at the poll interval until it gives 0: each call writes one
//     RTCP compound packet due now (NACKs for what FEC cannot rebuild in
//     time; reception reports when report_interval_ms is set);
//   - BuildReport for a reception report whenever the host times them.
//
// Bounds: whatever the peer sends, the sender resends each media packet at
// most 3 times, never twice within a round trip, only while it is in the
// history (2048 packets and history_ms at most), and never more bytes than
// resend_share_percent (default 50, at most 100) of the media bytes it was
// told of. The receiver tracks at most 1024 losses, 256 FEC blocks and 512
// frames; the oldest give way.
//
// Results: 0 or 1 as each operation says; -1 for a bad argument (null
// pointer, negative length, a config whose size is too small) or a buffer
// too small, which then changes nothing and sets *len to the bytes needed.
// No operation throws. Structures carry their own size in their first
// field: set it to sizeof before the call; the library fills or reads no
// byte beyond it, so a host built with an older, shorter structure still
// works.
#ifndef TEVRTP_TEV_REPAIR_H
#define TEVRTP_TEV_REPAIR_H

#include <stddef.h>
#include <stdint.h>

#include "tevrtp_abi.h"
#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

// rtcp_form: the wire form of CreateTevRTCPStack (peers built on this
// library) or of CreateTevRTCPStackRfc3550 (every other peer).
#define TEV_REPAIR_RTCP_DOCUMENTED 0
#define TEV_REPAIR_RTCP_RFC3550 1

// A buffer this large always holds what PollRtcp and BuildReport write.
#define TEV_REPAIR_RTCP_CAPACITY 1024

// The most packets TevRepairLossCountDistribution takes: its work grows as
// their square (about 8 million steps here), and blocks of a code are far
// shorter.
#define TEV_REPAIR_LOSS_COUNT_MAX_PACKETS 4096

// A field that says "default" takes that value when it is 0.
struct tev_repair_sender_config_t {
  uint32_t size;                     // sizeof(tev_repair_sender_config_t)
  uint32_t media_ssrc;               // the session's SourceID
  uint32_t rtx_ssrc;                 // SSRC of the RTX stream
  uint8_t media_payload_type;        // default 98
  uint8_t rtx_payload_type;          // default 99 (a=fmtp:99 apt=98)
  uint8_t rtcp_form;                 // TEV_REPAIR_RTCP_*
  uint8_t nack;                      // 1: answer NACKs (the FEC choice counts on resends)
  uint8_t adaptive_fec;              // 1: choose FEC plans from the reports
  uint8_t reserved[3];               // zero
  uint32_t history_ms;               // how long a sent packet may be resent; default latency_ms
  uint32_t resend_share_percent;     // resent bytes at most this share of media bytes; default 50, at most 100
  uint32_t latency_ms;               // a frame is due this long after it was sent; default 200
  uint32_t delay_ms;                 // expected one-way delay
  uint32_t frame_interval_us;        // between frames; default 40000
  uint32_t max_span_frames;          // frames a block may run over; default 1
  uint32_t packets_per_frame_milli;  // mean media packets per frame, x1000; default 7000
  uint32_t target_ppm;               // residual loss to aim at, parts per million; default 1000
  uint32_t max_overhead_permille;    // most FEC + resends per media packet, x1000; default none
  uint32_t cname_length;             // bytes of cname used, at most 64
  uint8_t cname[64];                 // SDES CNAME of the sender's reports, no terminator needed
};

// A plan for the blocks that open from now on: k media packets per block
// (a block also closes with the frame that fills its span), m parity
// packets; k = m = 0: no FEC.
struct tev_fec_plan_t {
  uint32_t size;         // sizeof(tev_fec_plan_t)
  int32_t k;
  int32_t m;
  int32_t span_frames;
  int64_t chosen_at_us;  // host's clock at the report it followed; 0 for the first
  uint32_t loss_ppm;     // the channel estimate it was made for
  uint32_t burst_milli;  // mean loss run, packets x1000
};

struct tev_repair_sender_counters_t {
  uint32_t size;               // sizeof(tev_repair_sender_counters_t)
  int32_t round_trip_us;       // latest measured; -1 until a report echoes an SR
  int64_t media_packets;       // media datagrams told of
  int64_t media_bytes;
  int64_t fec_packets;
  int64_t fec_bytes;
  int64_t reports_received;    // report blocks about the media source
  int64_t nacks_received;      // generic NACKs about the media source
  int64_t requested;           // sequence numbers they named (up to the queue)
  int64_t resent;              // RTX packets written
  int64_t resent_bytes;
  int64_t refused_unknown;     // not in the history (never sent, or too old)
  int64_t refused_repeat;      // already resent 3 times, or within a round trip
  int64_t refused_budget;      // beyond resend_share_percent of the media bytes
  int64_t refused_queue;       // named while the queue of requests was full
  int64_t fec_choices;         // plans made, the first included
  int64_t malformed_rtcp;      // compound packets the stack did not take whole
};

struct tev_repair_receiver_config_t {
  uint32_t size;                // sizeof(tev_repair_receiver_config_t)
  uint32_t own_ssrc;            // SSRC of the receiver's RTCP
  uint8_t media_payload_type;   // default 98
  uint8_t rtx_payload_type;     // default 99
  uint8_t rtcp_form;            // TEV_REPAIR_RTCP_*
  uint8_t nack;                 // 1: send NACKs
  uint32_t clock_rate;          // media RTP clock, Hz; default 90000
  uint32_t frame_wait_ms;       // a frame is closed this long after its first packet; default 180
  uint32_t rtt_ms;              // expected round trip
  uint32_t margin_ms;           // room kept before a frame's deadline
  uint32_t poll_interval_ms;    // how often the host calls PollRtcp; default 5
  uint32_t max_requests;        // NACKs per lost packet; default 3, at most 8
  uint32_t report_interval_ms;  // PollRtcp also gives reports this often; 0: only BuildReport does
  uint32_t cname_length;        // bytes of cname used, at most 64
  uint8_t cname[64];            // SDES CNAME, no terminator needed
};

struct tev_repair_receiver_counters_t {
  uint32_t size;               // sizeof(tev_repair_receiver_counters_t)
  uint32_t media_ssrc;         // locked on at the first media packet; 0 before
  int64_t media_received;      // media packets of that source (RTX aside)
  int64_t fec_received;
  int64_t rtx_received;        // RTX packets turned back into originals
  int64_t recovered;           // of them, in time for their frame
  int64_t too_late;            // of them, after their frame's deadline
  int64_t requested;           // sequence numbers NACKed (each request counted)
  int64_t nacks_sent;          // NACK compound packets written
  int64_t abandoned;           // losses given up without a request (too late, or the cap)
  int64_t reports_sent;        // reception reports written
  int64_t expected;            // RFC 3550 A.3, since the first packet
  int64_t lost;                // expected less received (may be negative: duplicates)
  uint32_t jitter;             // A.8, timestamp units
  uint32_t extended_highest;   // cycles << 16 | highest sequence number
};

class ITevRepairSender {
 public:
  TEVRTP_INTERFACE_DESTRUCTOR_SLOT(ITevRepairSender)
  // A datagram the host sent at nowUs, in the form it went on the wire
  // (before SRTP). Media of the configured SSRC and payload type is kept
  // for resending and earns resend budget; FEC (payload types 110, 111) is
  // counted. 0 when taken, 1 when it is neither, -1 when it is no RTP
  // packet or an argument is bad.
  virtual int OnSentPacket(const unsigned char* data, int len, int64_t nowUs) = 0;
  // An RTCP compound packet received at nowUs; arrivalNtp is the same
  // instant on the NTP clock of the host's SRs (0: unknown, no round trip).
  // 0 when read whole, -1 when malformed (what came before the fault still
  // counts) or an argument is bad.
  virtual int OnReceivedRtcp(const unsigned char* data, int len, int64_t nowUs, uint64_t arrivalNtp) = 0;
  // The next retransmission due: 1 with an RTX packet in buf and its size
  // in *len; 0 when none is due; -1 when *len is too small (it is set to
  // the size; the packet stays due) or an argument is bad.
  virtual int PollRetransmission(int64_t nowUs, unsigned char* buf, int* len) = 0;
  // A sender report now (SR with the media packets and payload octets told
  // of, SDES CNAME): ntp is this instant on the host's NTP clock, the one
  // it gives OnReceivedRtcp as arrivalNtp; rtpTimestamp the media clock at
  // it. 1 with the packet in buf and its size in *len; -1 when *len is
  // below TEV_REPAIR_RTCP_CAPACITY (set to it) or an argument is bad.
  virtual int BuildSenderReport(int64_t nowUs, uint64_t ntp, uint32_t rtpTimestamp, unsigned char* buf,
                                int* len) = 0;
  // The plan for the blocks that open from now on. 0; 1 when adaptive_fec
  // is off (the plan is then left as it was); -1 for a bad argument.
  virtual int GetFecPlan(tev_fec_plan_t* plan) = 0;
  // The index-th of the plans kept (the oldest kept is 0; at most 4096 are
  // kept). 0; 1 when there is no such plan; -1 for a bad argument.
  virtual int GetFecChoice(int index, tev_fec_plan_t* plan) = 0;
  virtual int GetCounters(tev_repair_sender_counters_t* counters) = 0;
  TEVRTP_INTERFACE_DESTRUCTOR_TAIL(ITevRepairSender)
};

class ITevRepairReceiver {
 public:
  TEVRTP_INTERFACE_DESTRUCTOR_SLOT(ITevRepairReceiver)
  // An RTP datagram received at nowUs (after SRTP). 0 when it is media or
  // FEC (noted; the host passes the datagram itself to InputReceivedData)
  // or of another payload type (ignored); 1 when it was an RTX packet: the
  // original is in buf, its size in *bufLen, for InputReceivedData; -1 for
  // no RTP packet, an RTX packet before any media (whose SSRC it takes), a
  // bad argument, or a buffer too small (*bufLen is set to the size; then
  // nothing was noted).
  virtual int OnReceivedPacket(const unsigned char* data, int len, int64_t nowUs, unsigned char* buf,
                               int* bufLen) = 0;
  // An RTCP compound packet from the sender received at nowUs: its SR is
  // echoed in the next reports (LSR, DLSR). 0; 1 when it held no SR; -1
  // when malformed or an argument is bad.
  virtual int OnReceivedRtcp(const unsigned char* data, int len, int64_t nowUs) = 0;
  // The next RTCP compound packet due: 1 with it in buf, its size in *len;
  // 0 when nothing is due (or no media has come yet); -1 when *len is below
  // TEV_REPAIR_RTCP_CAPACITY (set to it; nothing changes) or an argument is
  // bad.
  virtual int PollRtcp(int64_t nowUs, unsigned char* buf, int* len) = 0;
  // A reception report now (RR with one block, SDES CNAME, loss-run APP),
  // closing the report interval. Results as PollRtcp; 0 when no media has
  // come yet.
  virtual int BuildReport(int64_t nowUs, unsigned char* buf, int* len) = 0;
  virtual int GetCounters(tev_repair_receiver_counters_t* counters) = 0;
  TEVRTP_INTERFACE_DESTRUCTOR_TAIL(ITevRepairReceiver)
};

// Hosts re-declare these records; their layout is part of the interface.
// Every 64-bit field sits at a multiple of 8, so that the 4-byte alignment
// of 32-bit Linux and the 8-byte alignment of Windows give one layout.
static_assert(sizeof(tev_repair_sender_config_t) == 124, "fixed layout");
static_assert(offsetof(tev_repair_sender_config_t, cname) == 60, "record order");
static_assert(offsetof(tev_repair_sender_config_t, history_ms) == 20, "record order");
static_assert(sizeof(tev_fec_plan_t) == 32 && offsetof(tev_fec_plan_t, chosen_at_us) == 16, "fixed layout");
static_assert(sizeof(tev_repair_sender_counters_t) == 128, "fixed layout");
static_assert(offsetof(tev_repair_sender_counters_t, media_packets) == 8, "record order");
static_assert(sizeof(tev_repair_receiver_config_t) == 108, "fixed layout");
static_assert(offsetof(tev_repair_receiver_config_t, cname) == 44, "record order");
static_assert(sizeof(tev_repair_receiver_counters_t) == 104, "fixed layout");
static_assert(offsetof(tev_repair_receiver_counters_t, jitter) == 96, "record order");

TEVRTP_C_BEGIN
// 0 with *sender set; -1 with *sender null for a null pointer, a config
// whose size is below the first version's (124 bytes) or a field out of
// range (resend_share_percent above 100, cname_length above 64).
TEVRTP_API int TEVRTP_CALL CreateTevRepairSender(const tev_repair_sender_config_t* config,
                                                 ITevRepairSender** sender);
TEVRTP_API void TEVRTP_CALL DestroyTevRepairSender(ITevRepairSender* sender);
// 0 with *receiver set; -1 with *receiver null for a null pointer, a
// config whose size is below the first version's (108 bytes) or a field
// out of range (max_requests above 8, cname_length above 64).
TEVRTP_API int TEVRTP_CALL CreateTevRepairReceiver(const tev_repair_receiver_config_t* config,
                                                   ITevRepairReceiver** receiver);
TEVRTP_API void TEVRTP_CALL DestroyTevRepairReceiver(ITevRepairReceiver* receiver);
// The loss model the FEC plans are chosen with, for hosts that weigh a
// code themselves: the probability of x losses among `packets` consecutive
// packets, written to out at index x for x = 0 ... packets, of a
// stationary Gilbert-Elliott channel whose long-run loss share is `loss`
// and whose loss runs are `mean_burst` packets long on average (a mean run
// of 1 / (1 - loss) makes the losses independent: the binomial; 1 makes
// every loss a run of its own). A loss above 0.999 is taken as 0.999, as
// the plans take it. 0 with packets + 1 figures written (nothing beyond);
// -1 with out untouched for a loss below 0 or not below 1, a mean_burst
// below 1, not finite or too short to make up the loss (below
// loss / (1 - loss)), packets below 0 or above
// TEV_REPAIR_LOSS_COUNT_MAX_PACKETS, out null or out_count below
// packets + 1.
TEVRTP_API int TEVRTP_CALL TevRepairLossCountDistribution(double loss, double mean_burst, int packets, double* out,
                                                          int out_count);
TEVRTP_C_END

#pragma pack(pop)

#endif  // TEVRTP_TEV_REPAIR_H
