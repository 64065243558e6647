#include "report.h"

#include <cstdio>

#include "json_writer.h"

namespace hostkit {
namespace {

double Percent(int64_t part, int64_t whole) {
  if (part < 0 || whole <= 0) return -1;
  return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

std::string Int(int64_t v) { return v < 0 ? "-" : std::to_string(v); }

std::string Pct(double v) {
  if (v < 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.2f %%", v);
  return buf;
}

std::string Line(const char* label, const std::string& value) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "  %-34s ", label);
  return buf + value + "\n";
}

std::string RtcpText(const RtcpFigures& r) {
  std::string out = "RTCP (receiver reports, RFC 3550)\n";
  out += Line("reports sent / parsed", Int(r.reports_sent) + " / " + Int(r.reports_received));
  out += Line("fraction lost, last report", Pct(r.fraction_lost < 0 ? -1 : 100.0 * r.fraction_lost));
  out += Line("fraction lost, highest", Pct(r.max_fraction_lost < 0 ? -1 : 100.0 * r.max_fraction_lost));
  out += Line("cumulative lost", Int(r.cumulative_lost));
  out += Line("extended highest seq", Int(r.highest_seq));
  out += Line("interarrival jitter (90 kHz)", Int(r.jitter));
  out += Line("CNAME", r.cname.empty() ? "-" : r.cname);
  return out;
}

}  // namespace

double OverheadPercent(const RunReport& r) { return Percent(r.fec_sent, r.media_sent); }
double ChannelLossPercent(const RunReport& r) { return Percent(r.media_lost, r.media_sent); }
double ResidualPercent(const RunReport& r) { return Percent(r.residual, r.media_sent); }
double BoundPercent(const RunReport& r) { return Percent(r.bound, r.media_sent); }
double BoundPacketsPercent(const RunReport& r) { return Percent(r.bound_packets, r.media_sent); }

std::string FormatReportText(const RunReport& r) {
  std::string out = r.program + " report\n";
  out += Line("input", r.input);
  out += Line("FEC", r.fec);
  if (!r.channel.empty()) out += Line("channel", r.channel);
  out += "Packets\n";
  out += Line("media packets sent", Int(r.media_sent));
  out += Line("FEC packets sent", Int(r.fec_sent));
  out += Line("FEC overhead (packets)", Pct(OverheadPercent(r)));
  out += Line("FEC overhead (bytes)", Pct(Percent(r.fec_bytes, r.media_bytes)));
  out += Line("media packets received", Int(r.media_received));
  out += Line("media lost on the channel", Int(r.media_lost) + " (" + Pct(ChannelLossPercent(r)) + ")");
  out += Line("FEC lost on the channel", Int(r.fec_lost));
  out += Line("rebuilt (bytes reached the sink)", Int(r.rebuilt));
  out += Line("residual loss", Int(r.residual) + " (" + Pct(ResidualPercent(r)) + ")");
  out += Line("best possible residual", Int(r.bound) + " (" + Pct(BoundPercent(r)) + ")");
  out += Line("unrebuildable packets", Int(r.bound_packets) + " (" + Pct(BoundPacketsPercent(r)) + ")");
  out += "NAL units (against the input)\n";
  out += Line("in the input", Int(r.nal_total));
  out += Line("delivered intact", Int(r.nal_intact));
  out += Line("delivered damaged", Int(r.nal_damaged));
  out += Line("missing", Int(r.nal_missing));
  out += Line("extra parameter sets", Int(r.nal_extras));
  out += Line("ERRORS (complete, not identical)", Int(r.nal_errors));
  out += Line("unmatched deliveries", Int(r.nal_unmatched));
  out += Line("delivered after deadline", Int(r.late_units));
  out += Line("frames complete", Int(r.frames_complete) + " of " + Int(r.frames_total));
  out += RtcpText(r.rtcp);
  return out;
}

std::string FormatReportJson(const RunReport& r) {
  JsonObject rtcp;
  rtcp.AddInt("reports_sent", r.rtcp.reports_sent)
      .AddInt("reports_received", r.rtcp.reports_received)
      .AddNumber("fraction_lost", r.rtcp.fraction_lost)
      .AddNumber("max_fraction_lost", r.rtcp.max_fraction_lost)
      .AddInt("cumulative_lost", r.rtcp.cumulative_lost)
      .AddInt("extended_highest_seq", r.rtcp.highest_seq)
      .AddInt("jitter", r.rtcp.jitter)
      .AddString("cname", r.rtcp.cname);
  JsonObject o;
  o.AddString("program", r.program).AddString("input", r.input).AddString("fec", r.fec);
  o.AddString("channel", r.channel);
  o.AddInt("media_packets_sent", r.media_sent).AddInt("fec_packets_sent", r.fec_sent);
  o.AddInt("media_bytes_sent", r.media_bytes).AddInt("fec_bytes_sent", r.fec_bytes);
  o.AddNumber("overhead_percent", OverheadPercent(r));
  o.AddInt("media_packets_received", r.media_received);
  o.AddInt("media_lost", r.media_lost).AddInt("fec_lost", r.fec_lost);
  o.AddNumber("channel_loss_percent", ChannelLossPercent(r));
  o.AddInt("rebuilt", r.rebuilt).AddInt("residual_lost", r.residual);
  o.AddNumber("residual_loss_percent", ResidualPercent(r));
  o.AddInt("bound_residual_lost", r.bound).AddNumber("bound_residual_percent", BoundPercent(r));
  o.AddInt("unrebuildable_packets", r.bound_packets);
  o.AddNumber("unrebuildable_percent", BoundPacketsPercent(r));
  o.AddInt("nal_units_input", r.nal_total).AddInt("nal_units_intact", r.nal_intact);
  o.AddInt("nal_units_damaged", r.nal_damaged).AddInt("nal_units_missing", r.nal_missing);
  o.AddInt("nal_units_extra_parameter_sets", r.nal_extras);
  o.AddInt("nal_unit_errors", r.nal_errors).AddInt("nal_units_unmatched", r.nal_unmatched);
  o.AddInt("units_after_deadline", r.late_units);
  o.AddInt("frames_total", r.frames_total).AddInt("frames_complete", r.frames_complete);
  o.Add("rtcp", rtcp.Str(2));
  return o.Str() + "\n";
}

}  // namespace hostkit
