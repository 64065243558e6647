// The run report that tevrtp-sim, tevrtp-send and tevrtp-recv print: as
// text for people and as JSON for scripts. A figure a program cannot know
// (the receiver cannot count FEC packets it never saw sent) is left empty
// and shown as "-" (null in JSON).
#ifndef TEVRTP_HOSTKIT_REPORT_H
#define TEVRTP_HOSTKIT_REPORT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostkit {

using Count = std::optional<int64_t>;
using Share = std::optional<double>;

struct RtcpFigures {
  Count reports_sent;      // receiver reports sent by the receiver
  Count reports_received;  // receiver reports parsed by the sender
  Share fraction_lost;      // of the last report, 0 ... 1
  Share max_fraction_lost;  // the highest of all reports
  Count cumulative_lost;
  Count highest_seq;       // extended highest sequence number
  Count jitter;            // timestamp units
  Share round_trip_ms;     // from LSR and DLSR of the last report that had them
  std::string cname;
  std::string form;        // the RTCP wire form spoken, empty when none
};

// What SRTP did in a run; an empty suite means the run was in the clear.
struct SrtpFigures {
  std::string suite;
  Count protected_packets;  // sent protected
  Count protect_failures;   // libsrtp2 refused to protect them: not sent
  Count unprotected;        // received and authenticated
  Count tampered;           // dropped: authentication failed on a known stream
  Count wrong_key;          // dropped: a stream that never authenticated
  Count replayed;           // dropped: seen before or too old
  Count malformed;          // dropped: too short, not RTP / RTCP
};

// What retransmission did (--nack); empty when it was off.
struct RetransmissionFigures {
  Count nacks_sent;       // NACK packets the receiver sent
  Count requested;        // media packets they asked for
  Count resent;           // RTX packets the sender sent
  Count resent_bytes;     // their bytes, as the sender counted them
  Count recovered;        // lost media packets whose RTX copy arrived in time
  Count too_late;         // RTX copies that arrived after their frame was due
};

// One choice of the adaptive FEC (--fec rs:auto): from the time it was
// made, blocks of up to k media packets get m parity packets and may run
// over up to span frames; loss and burst are what the reports said.
struct FecChoice {
  int64_t at_ms = 0;
  int k = 0;
  int m = 0;
  int span = 1;
  double loss = 0;   // fraction lost, 0 ... 1
  double burst = 1;  // mean loss run, packets
};

// Datagrams a program dropped before its session or parser, by reason.
struct RefusedCount {
  std::string key;    // JSON key
  std::string label;  // report line
  int64_t count = 0;
};

struct RunReport {
  std::string program;
  std::string input;
  std::string fec = "none";
  std::string channel;  // a one-line description of the loss model

  Count media_sent;
  Count fec_sent;
  Count media_bytes;
  Count fec_bytes;
  Count media_received;
  Count media_lost;   // media packets the channel dropped
  Count fec_lost;
  // Counted at the sink: a lost media packet is rebuilt when its bytes were
  // delivered. The session rebuilds some fragments it cannot deliver (they
  // sit behind a gap in their unit); the sink never sees those.
  Count rebuilt;
  Count residual;       // lost media packets whose bytes never reached the sink
  Count bound;          // the same for an ideal decoder and the same losses
  Count bound_packets;  // lost packets an ideal decoder cannot rebuild at all

  Count nal_total;
  Count nal_intact;
  Count nal_damaged;
  Count nal_missing;
  Count nal_extras;
  Count nal_errors;   // delivered complete but not byte-identical
  Count nal_unmatched;
  Count frames_total;
  Count frames_complete;
  Count late_units;   // units delivered after their frame's deadline

  RtcpFigures rtcp;
  SrtpFigures srtp;
  RetransmissionFigures rtx;
  std::vector<FecChoice> fec_choices;
  int64_t fec_choices_dropped = 0;     // made, but older than the choices the library keeps
  std::string media_source;            // the RTP source a receiver took; empty: not a receiver
  std::vector<RefusedCount> refused;   // empty: the program does not count them
};

// Percentages of media_sent; empty when unknown.
Share OverheadPercent(const RunReport& r);       // FEC packets over media packets
Share OverheadBytesPercent(const RunReport& r);  // FEC bytes over media bytes
Share ChannelLossPercent(const RunReport& r);
Share ResidualPercent(const RunReport& r);
Share BoundPercent(const RunReport& r);
Share BoundPacketsPercent(const RunReport& r);
// FEC and resent packets over media packets.
Share TotalOverheadPercent(const RunReport& r);

std::string FormatReportText(const RunReport& r);
std::string FormatReportJson(const RunReport& r);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_REPORT_H
