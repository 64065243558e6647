// The run report that tevrtp-sim, tevrtp-send and tevrtp-recv print: as
// text for people and as JSON for scripts. A figure a program cannot know
// (the receiver cannot count FEC packets it never saw sent) is left at -1
// and shown as "-" (null in JSON).
#ifndef TEVRTP_HOSTKIT_REPORT_H
#define TEVRTP_HOSTKIT_REPORT_H

#include <cstdint>
#include <string>

namespace hostkit {

struct RtcpFigures {
  int64_t reports_sent = -1;      // receiver reports sent by the receiver
  int64_t reports_received = -1;  // receiver reports parsed by the sender
  double fraction_lost = -1;      // of the last report, 0 ... 1
  double max_fraction_lost = -1;  // the highest of all reports
  int64_t cumulative_lost = -1;
  int64_t highest_seq = -1;       // extended highest sequence number
  int64_t jitter = -1;            // timestamp units
  std::string cname;
};

struct RunReport {
  std::string program;
  std::string input;
  std::string fec = "none";
  std::string channel;  // a one-line description of the loss model

  int64_t media_sent = -1;
  int64_t fec_sent = -1;
  int64_t media_bytes = -1;
  int64_t fec_bytes = -1;
  int64_t media_received = -1;
  int64_t media_lost = -1;   // media packets the channel dropped
  int64_t fec_lost = -1;
  // Counted at the sink: a lost media packet is rebuilt when its bytes were
  // delivered. The session rebuilds some fragments it cannot deliver (they
  // sit behind a gap in their unit); the sink never sees those.
  int64_t rebuilt = -1;
  int64_t residual = -1;       // lost media packets whose bytes never reached the sink
  int64_t bound = -1;          // the same for an ideal decoder and the same losses
  int64_t bound_packets = -1;  // lost packets an ideal decoder cannot rebuild at all

  int64_t nal_total = -1;
  int64_t nal_intact = -1;
  int64_t nal_damaged = -1;
  int64_t nal_missing = -1;
  int64_t nal_extras = -1;
  int64_t nal_errors = -1;   // delivered complete but not byte-identical
  int64_t nal_unmatched = -1;
  int64_t frames_total = -1;
  int64_t frames_complete = -1;
  int64_t late_units = -1;   // units delivered after their frame's deadline

  RtcpFigures rtcp;
};

// Percentages of media_sent; -1 when unknown.
double OverheadPercent(const RunReport& r);
double ChannelLossPercent(const RunReport& r);
double ResidualPercent(const RunReport& r);
double BoundPercent(const RunReport& r);
double BoundPacketsPercent(const RunReport& r);

std::string FormatReportText(const RunReport& r);
std::string FormatReportJson(const RunReport& r);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_REPORT_H
