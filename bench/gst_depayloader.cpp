#include "gst_depayloader.h"

#include <gst/check/gstharness.h>
#include <gst/gst.h>

#include <chrono>

#include "session_bench_measure.h"

namespace tevrtp_bench {

GstDepayloader::GstDepayloader(bool h265) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  const char* element = h265 ? "rtph265depay" : "rtph264depay";
  if (gst_element_factory_find(element) == nullptr) return;
  harness_ = gst_harness_new(element);
  if (h265) {
    gst_harness_set_caps_str(harness_, "application/x-rtp,media=video,clock-rate=90000,encoding-name=H265,payload=98",
                             "video/x-h265,stream-format=byte-stream,alignment=nal");
  } else {
    gst_harness_set_caps_str(harness_, "application/x-rtp,media=video,clock-rate=90000,encoding-name=H264,payload=98",
                             "video/x-h264,stream-format=byte-stream,alignment=nal");
  }
}

GstDepayloader::~GstDepayloader() {
  if (harness_ != nullptr) gst_harness_teardown(harness_);
}

double GstDepayloader::Pass(const std::vector<Datagram>& stream, std::int64_t* units) {
  *units = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (const Datagram& d : stream) *units += Push(d);
  return NsSince(t0);
}

std::int64_t GstDepayloader::Push(const Datagram& d) {
  GstBuffer* in = gst_buffer_new_memdup(d.bytes.data(), d.bytes.size());
  gst_harness_push(harness_, in);
  std::int64_t units = 0;
  while (GstBuffer* out = gst_harness_try_pull(harness_)) {
    units += 1;
    gst_buffer_unref(out);
  }
  return units;
}

}  // namespace tevrtp_bench
