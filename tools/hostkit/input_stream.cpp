#include "input_stream.h"

#include <cmath>
#include <cstdio>

#include "annexb_check.h"
#include "executable_dir.h"

#ifndef TEVRTP_SAMPLE_PATH
#define TEVRTP_SAMPLE_PATH "data/sample.h264"
#endif
#ifndef TEVRTP_SAMPLE_H265_PATH
#define TEVRTP_SAMPLE_H265_PATH "data/sample.h265"
#endif

namespace hostkit {
namespace {

VideoCodec Other(VideoCodec codec) { return codec == VideoCodec::kH265 ? VideoCodec::kH264 : VideoCodec::kH265; }

std::string CodecFlag(VideoCodec codec) { return codec == VideoCodec::kH265 ? "h265" : "h264"; }

}  // namespace

bool LoadInputStream(const std::string& path, InputStream& out, std::string& error, VideoCodec codec) {
  Bytes file;
  if (!ReadWholeFile(path, file, error, kMaxInputBytes)) return false;
  const std::string expected = std::string("an ") + CodecTitle(codec) + " Annex-B byte stream";
  out.path = path;
  out.codec = codec;
  out.nals = SplitAnnexB(file.data(), file.size());
  if (out.nals.empty()) {
    error = "input file '" + path + "' holds no NAL unit (expected " + expected + ")";
    return false;
  }
  std::string why, ignored;
  if (!CheckAnnexBStream(file, out.nals, why, codec)) {
    error = "input file '" + path + "' is not " + expected + ": " + why;
    // A stream of the other codec passes its own check: say which it is
    // rather than leave the user to guess from a header field.
    if (CheckAnnexBStream(file, out.nals, ignored, Other(codec))) {
      error += std::string("; it reads as an ") + CodecTitle(Other(codec)) + " stream (--codec " +
               CodecFlag(Other(codec)) + ")";
    }
    return false;
  }
  out.units = GroupAccessUnits(out.nals, codec);
  return true;
}

std::string BundledSamplePath(VideoCodec codec) {
  const bool h265 = codec == VideoCodec::kH265;
  // An installed program carries its own copy; one in the build tree reads
  // the source tree's.
  const std::string dir = ExecutableDirectory();
  if (!dir.empty()) {
    const std::string installed = dir + (h265 ? "/../share/tevrtp/sample.h265" : "/../share/tevrtp/sample.h264");
    if (std::FILE* f = std::fopen(installed.c_str(), "rb")) {
      std::fclose(f);
      return installed;
    }
  }
  return h265 ? TEVRTP_SAMPLE_H265_PATH : TEVRTP_SAMPLE_PATH;
}

uint32_t FrameTimestamp(uint32_t base, size_t index, double fps) {
  // Rounded from the index each time, so errors do not add up: index 1 at 29.97 fps gives 3003
  // ticks.
  const double ticks = std::floor(static_cast<double>(index) * 90000.0 / fps + 0.5);
  // Wraps modulo 2^32, as RTP timestamps do.
  return base + static_cast<uint32_t>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
}

}  // namespace hostkit
