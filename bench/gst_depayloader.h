// GStreamer's rtph264depay (or rtph265depay), a black-box peer for the
// receive benchmark,
// driven through GstHarness on the calling thread: each datagram is copied
// into a buffer and pushed, and every NAL unit it gives is pulled and
// dropped, as a host would consume it.
#ifndef TEVRTP_BENCH_GST_DEPAYLOADER_H
#define TEVRTP_BENCH_GST_DEPAYLOADER_H

#include <cstdint>
#include <vector>

#include "session_streams.h"

struct _GstHarness;

namespace tevrtp_bench {

class GstDepayloader {
 public:
  // Byte-stream output, one NAL unit per buffer: what the session delivers.
  // h265: rtph265depay over RFC 7798 packets.
  explicit GstDepayloader(bool h265 = false);
  ~GstDepayloader();
  GstDepayloader(const GstDepayloader&) = delete;
  GstDepayloader& operator=(const GstDepayloader&) = delete;

  bool ok() const { return harness_ != nullptr; }
  // Nanoseconds of one pass over the stream; *units the buffers it gave.
  double Pass(const std::vector<Datagram>& stream, std::int64_t* units);
  // Pushes one datagram; the buffers it gave, pulled and dropped.
  std::int64_t Push(const Datagram& d);

 private:
  _GstHarness* harness_ = nullptr;
};

}  // namespace tevrtp_bench

#endif  // TEVRTP_BENCH_GST_DEPAYLOADER_H
