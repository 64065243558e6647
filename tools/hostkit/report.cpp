#include "report.h"

#include <cstdio>
#include <vector>

#include "json_writer.h"
#include "peer_text.h"

namespace hostkit {
namespace {

// A whole of zero or less yields no share, which avoids the division by zero and keeps "nothing
// sent" apart from a real 0 %. A part of 0 with a positive whole does give 0.0; 5 of 200 gives
// 2.5.
Share Percent(const Count& part, const Count& whole) {
  if (!part.has_value() || !whole.has_value() || *whole <= 0) return std::nullopt;
  return 100.0 * static_cast<double>(*part) / static_cast<double>(*whole);
}

std::string Int(const Count& v) { return v.has_value() ? std::to_string(*v) : "-"; }

// Expects a value already in percent: 2.5 prints as "2.50 %". A fraction has to pass through
// Scaled first.
std::string Pct(const Share& v) {
  if (!v.has_value()) return "-";
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.2f %%", *v);
  return buf;
}

// Maps 0 ... 1 onto the percent that Pct expects, so 0.25 becomes 25.0; an empty fraction stays
// empty instead of turning into 0.
Share Scaled(const Share& fraction) {
  return fraction.has_value() ? Share(100.0 * *fraction) : std::nullopt;
}

std::string Line(const char* label, const std::string& value) {
  char buf[64];
  // Two spaces, the label padded to 34 columns and one more space make values start at the 38th
  // character. A longer label pushes its value to the right, and the prefix is cut at 63
  // characters; the value is appended as a string, so the buffer does not limit it.
  std::snprintf(buf, sizeof(buf), "  %-34s ", label);
  return buf + value + "\n";
}

std::string RtcpText(const RtcpFigures& r) {
  std::string out = "RTCP (receiver reports, " + (r.form.empty() ? std::string("none") : r.form) + " form)\n";
  out += Line("reports sent / parsed", Int(r.reports_sent) + " / " + Int(r.reports_received));
  out += Line("fraction lost, last report", Pct(Scaled(r.fraction_lost)));
  out += Line("fraction lost, highest", Pct(Scaled(r.max_fraction_lost)));
  out += Line("cumulative lost", Int(r.cumulative_lost));
  out += Line("extended highest seq", Int(r.highest_seq));
  out += Line("interarrival jitter (90 kHz)", Int(r.jitter));
  char rtt[32] = "-";
  if (r.round_trip_ms.has_value()) std::snprintf(rtt, sizeof(rtt), "%.2f ms", *r.round_trip_ms);
  out += Line("round trip (LSR, DLSR)", rtt);
  out += Line("CNAME", r.cname.empty() ? "-" : PrintableText(r.cname));  // a peer's bytes
  return out;
}

// The SRTP figures once, for both forms: text label and JSON key.
struct SrtpRow {
  const char* label;
  const char* key;
  // Refers into the SrtpFigures given to SrtpRows, so a row must not outlive that object. Both
  // users consume the rows within one loop while their argument is alive.
  const Count& value;
};

// The order here is the order of the text lines. A counter added to this table appears in both
// forms at once.
std::vector<SrtpRow> SrtpRows(const SrtpFigures& s) {
  return {{"packets protected", "protected", s.protected_packets},
          {"refused by libsrtp2, not sent", "protect_failures", s.protect_failures},
          {"packets unprotected", "unprotected", s.unprotected},
          {"dropped: tampered", "dropped_tampered", s.tampered},
          {"dropped: wrong key or unprotected", "dropped_wrong_key", s.wrong_key},
          {"dropped: replayed", "dropped_replayed", s.replayed},
          {"dropped: malformed", "dropped_malformed", s.malformed}};
}

std::string SrtpText(const SrtpFigures& s) {
  // A run in the clear drops the whole section from the text, whereas SrtpJson returns null so
  // that the "srtp" key remains.
  if (s.suite.empty()) return "";
  std::string out = "SRTP (RFC 3711)\n" + Line("suite", s.suite);
  for (const SrtpRow& row : SrtpRows(s)) out += Line(row.label, Int(row.value));
  return out;
}

Json SrtpJson(const SrtpFigures& s) {
  if (s.suite.empty()) return nullptr;
  Json o = {{"suite", s.suite}};
  for (const SrtpRow& row : SrtpRows(s)) o[row.key] = Figure(row.value);
  return o;
}

std::string RetransmissionText(const RetransmissionFigures& x) {
  std::string out = "Retransmission (RFC 4585 NACK, RFC 4588 RTX on its own SSRC)\n";
  out += Line("NACK packets sent", Int(x.nacks_sent));
  out += Line("media packets asked for", Int(x.requested));
  out += Line("packets resent", Int(x.resent));
  out += Line("recovered by resending", Int(x.recovered));
  out += Line("resent, arrived too late", Int(x.too_late));
  return out;
}

std::string ChoicesText(const std::vector<FecChoice>& choices, int64_t dropped) {
  std::string out = "FEC choices over time (rs:auto)\n";
  if (dropped > 0) out += "  (" + std::to_string(dropped) + " earlier choices not kept, the latest " +
                          std::to_string(choices.size()) + " follow)\n";
  for (const FecChoice& c : choices) {
    char buf[160];
    char scheme[64];
    if (c.m == 0) {
      std::snprintf(scheme, sizeof(scheme), "no FEC");
    } else {
      std::snprintf(scheme, sizeof(scheme), "rs:%d,%d over up to %d frames", c.k, c.m, c.span);
    }
    std::snprintf(buf, sizeof(buf), "  %7.3f s  %s (loss %.2f %%, mean burst %.2f)\n",
                  static_cast<double>(c.at_ms) / 1000.0, scheme, 100.0 * c.loss, c.burst);
    out += buf;
  }
  return out;
}

std::string RefusedText(const RunReport& r) {
  std::string out;
  if (!r.media_source.empty()) out += Line("media source", r.media_source);
  if (r.refused.empty()) return out;
  out += "Datagrams refused\n";
  for (const RefusedCount& c : r.refused) out += Line(c.label.c_str(), std::to_string(c.count));
  return out;
}

Json RefusedJson(const std::vector<RefusedCount>& refused) {
  if (refused.empty()) return nullptr;
  Json o = Json::object();
  for (const RefusedCount& c : refused) o[c.key] = c.count;
  return o;
}

Json RetransmissionJson(const RetransmissionFigures& x) {
  return Json{{"nacks_sent", Figure(x.nacks_sent)},
              {"requested", Figure(x.requested)},
              {"resent", Figure(x.resent)},
              {"resent_bytes", Figure(x.resent_bytes)},
              {"recovered", Figure(x.recovered)},
              {"too_late", Figure(x.too_late)}};
}

// Values stay in their stored units here, milliseconds and a 0 ... 1 loss, unlike the seconds and
// percent of ChoicesText.
Json ChoicesJson(const std::vector<FecChoice>& choices) {
  Json series = Json::array();
  for (const FecChoice& c : choices) {
    series.push_back(Json{{"at_ms", c.at_ms}, {"k", c.k}, {"m", c.m}, {"span", c.span},
                          {"loss", c.loss}, {"burst", c.burst}});
  }
  return series;
}

}  // namespace

// An unknown FEC count makes the total unknown, but an unknown resent count is taken as 0, so a
// run without retransmission gets the same result as OverheadPercent. With 20 FEC packets, 5
// resent and 200 media packets the total is 12.5.
Share TotalOverheadPercent(const RunReport& r) {
  if (!r.fec_sent.has_value()) return std::nullopt;
  return Percent(Count(*r.fec_sent + r.rtx.resent.value_or(0)), r.media_sent);
}

Share OverheadPercent(const RunReport& r) { return Percent(r.fec_sent, r.media_sent); }
Share OverheadBytesPercent(const RunReport& r) { return Percent(r.fec_bytes, r.media_bytes); }
Share ChannelLossPercent(const RunReport& r) { return Percent(r.media_lost, r.media_sent); }
// Residual and bound shares divide by the same media_sent as the channel loss, so the three can be
// compared directly.
Share ResidualPercent(const RunReport& r) { return Percent(r.residual, r.media_sent); }
Share BoundPercent(const RunReport& r) { return Percent(r.bound, r.media_sent); }
Share BoundPacketsPercent(const RunReport& r) { return Percent(r.bound_packets, r.media_sent); }

std::string FormatReportText(const RunReport& r) {
  std::string out = r.program + " report\n";
  out += Line("input", r.input);
  out += Line("FEC", r.fec);
  if (!r.channel.empty()) out += Line("channel", r.channel);
  out += "Packets\n";
  out += Line("media packets sent", Int(r.media_sent));
  out += Line("FEC packets sent", Int(r.fec_sent));
  out += Line("FEC overhead (packets)", Pct(OverheadPercent(r)));
  out += Line("FEC overhead (bytes)", Pct(OverheadBytesPercent(r)));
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
  if (r.rtx.resent.has_value() || r.rtx.nacks_sent.has_value()) {
    out += RetransmissionText(r.rtx);
    out += Line("total overhead (FEC + resent)", Pct(TotalOverheadPercent(r)));
  }
  if (!r.fec_choices.empty()) out += ChoicesText(r.fec_choices, r.fec_choices_dropped);
  out += RtcpText(r.rtcp);
  out += SrtpText(r.srtp);
  out += RefusedText(r);
  return out;
}

std::string FormatReportJson(const RunReport& r) {
  const RtcpFigures& t = r.rtcp;
  Json rtcp = {{"reports_sent", Figure(t.reports_sent)},
               {"reports_received", Figure(t.reports_received)},
               {"fraction_lost", Figure(t.fraction_lost)},
               {"max_fraction_lost", Figure(t.max_fraction_lost)},
               {"cumulative_lost", Figure(t.cumulative_lost)},
               {"extended_highest_seq", Figure(t.highest_seq)},
               {"jitter", Figure(t.jitter)},
               {"round_trip_ms", Figure(t.round_trip_ms)},
               {"cname", ValidUtf8(t.cname)},
               {"form", t.form}};
  Json o = {{"program", r.program}, {"input", r.input}, {"fec", r.fec}, {"channel", r.channel}};
  o["media_packets_sent"] = Figure(r.media_sent);
  o["fec_packets_sent"] = Figure(r.fec_sent);
  o["media_bytes_sent"] = Figure(r.media_bytes);
  o["fec_bytes_sent"] = Figure(r.fec_bytes);
  o["overhead_percent"] = Figure(OverheadPercent(r));
  o["overhead_bytes_percent"] = Figure(OverheadBytesPercent(r));
  o["total_overhead_percent"] = Figure(TotalOverheadPercent(r));
  o["media_packets_received"] = Figure(r.media_received);
  o["media_lost"] = Figure(r.media_lost);
  o["fec_lost"] = Figure(r.fec_lost);
  o["channel_loss_percent"] = Figure(ChannelLossPercent(r));
  o["rebuilt"] = Figure(r.rebuilt);
  o["residual_lost"] = Figure(r.residual);
  o["residual_loss_percent"] = Figure(ResidualPercent(r));
  o["bound_residual_lost"] = Figure(r.bound);
  o["bound_residual_percent"] = Figure(BoundPercent(r));
  o["unrebuildable_packets"] = Figure(r.bound_packets);
  o["unrebuildable_percent"] = Figure(BoundPacketsPercent(r));
  o["nal_units_input"] = Figure(r.nal_total);
  o["nal_units_intact"] = Figure(r.nal_intact);
  o["nal_units_damaged"] = Figure(r.nal_damaged);
  o["nal_units_missing"] = Figure(r.nal_missing);
  o["nal_units_extra_parameter_sets"] = Figure(r.nal_extras);
  o["nal_unit_errors"] = Figure(r.nal_errors);
  o["nal_units_unmatched"] = Figure(r.nal_unmatched);
  o["units_after_deadline"] = Figure(r.late_units);
  o["frames_total"] = Figure(r.frames_total);
  o["frames_complete"] = Figure(r.frames_complete);
  o["rtcp"] = std::move(rtcp);
  o["srtp"] = SrtpJson(r.srtp);
  o["retransmission"] = RetransmissionJson(r.rtx);
  if (!r.fec_choices.empty()) {
    o["fec_choices"] = ChoicesJson(r.fec_choices);
    o["fec_choices_dropped"] = r.fec_choices_dropped;
  }
  if (!r.media_source.empty()) o["media_source"] = r.media_source;
  if (!r.refused.empty()) o["refused"] = RefusedJson(r.refused);
  return DumpJson(o);
}

}  // namespace hostkit
