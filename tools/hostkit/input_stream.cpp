#include "input_stream.h"

#include <cmath>
#include <cstdio>

#include "annexb_check.h"
#include "executable_dir.h"

#ifndef TEVRTP_SAMPLE_PATH
#define TEVRTP_SAMPLE_PATH "data/sample.h264"
#endif

namespace hostkit {

bool LoadInputStream(const std::string& path, InputStream& out, std::string& error) {
  Bytes file;
  if (!ReadWholeFile(path, file, error, kMaxInputBytes)) return false;
  out.path = path;
  out.nals = SplitAnnexB(file.data(), file.size());
  if (out.nals.empty()) {
    error = "input file '" + path + "' holds no NAL unit (expected an H.264 Annex-B byte stream)";
    return false;
  }
  std::string why;
  if (!CheckAnnexBStream(file, out.nals, why)) {
    error = "input file '" + path + "' is not an H.264 Annex-B byte stream: " + why;
    return false;
  }
  out.units = GroupAccessUnits(out.nals);
  return true;
}

std::string BundledSamplePath() {
  // An installed program carries its own copy; one in the build tree reads
  // the source tree's.
  const std::string dir = ExecutableDirectory();
  if (!dir.empty()) {
    const std::string installed = dir + "/../share/tevrtp/sample.h264";
    if (std::FILE* f = std::fopen(installed.c_str(), "rb")) {
      std::fclose(f);
      return installed;
    }
  }
  return TEVRTP_SAMPLE_PATH;
}

uint32_t FrameTimestamp(uint32_t base, size_t index, double fps) {
  const double ticks = std::floor(static_cast<double>(index) * 90000.0 / fps + 0.5);
  return base + static_cast<uint32_t>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
}

}  // namespace hostkit
