/*
 * Sets how many frames an FEC block may cover: a span is parsed or derived from the timing, and
 * NextFrameMayJoin then tests each further frame against the actual send times. Both timing
 * functions keep kRebuildMarginMs free before the first frame's deadline.
 */
#include "block_span.h"

#include <cmath>

namespace hostkit {

int AutoSpanFrames(double interval_ms, double latency_ms, double delay_ms) {
  const double room = latency_ms - delay_ms - kRebuildMarginMs;
  // Written as negations so that NaN also falls back to one frame.
  if (!(room >= 0) || !(interval_ms > 0)) return 1;
  // With frames every 40 ms, latency 200 and delay 20, room is 170 and extra is 4, so the span is
  // 5.
  const double extra = std::floor(room / interval_ms);
  // Compared as a double first, because a tiny interval could give a value too large for int.
  if (extra >= kMaxSpanFrames - 1) return kMaxSpanFrames;
  return 1 + static_cast<int>(extra);
}

bool ParseSpan(const std::string& text, int& frames, std::string& error) {
  if (text == "auto") {
    frames = 0;
    return true;
  }
  // Three digits at most keep std::stoi from overflowing; rejected text becomes 0, which the range
  // check refuses.
  bool digits = !text.empty() && text.size() <= 3;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  const int v = digits ? std::stoi(text) : 0;
  if (v < 1 || v > kMaxSpanFrames) {
    error = "--fec-span must be auto or a whole number of frames from 1 to " +
            std::to_string(kMaxSpanFrames) + ", got '" + text + "'";
    return false;
  }
  frames = v;
  return true;
}

bool NextFrameMayJoin(const SpanRule& rule, int frames_in_block, int64_t first_send_us,
                      int64_t next_send_us) {
  if (frames_in_block >= rule.max_frames) return false;
  const double fec_arrival_us = static_cast<double>(next_send_us) + 1000.0 * (rule.delay_ms + kRebuildMarginMs);
  const double deadline_us = static_cast<double>(first_send_us) + 1000.0 * rule.latency_ms;
  return fec_arrival_us <= deadline_us;
}

std::string DescribeFec(const FecScheme& fec, int max_frames) {
  std::string name = FecSchemeName(fec);
  if (max_frames > 1 && fec.kind != FecScheme::Kind::kNone) {
    name += ", blocks over up to " + std::to_string(max_frames) + " frames";
  }
  return name;
}

}  // namespace hostkit
