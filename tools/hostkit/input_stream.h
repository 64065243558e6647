// An H.264 or H.265 input file as the host programs use it: its NAL units and their
// access units, with the checks that give the programs their error messages.
#ifndef TEVRTP_HOSTKIT_INPUT_STREAM_H
#define TEVRTP_HOSTKIT_INPUT_STREAM_H

#include <cstdint>
#include <string>
#include <vector>

#include "access_unit.h"
#include "annexb.h"
#include "video_codec.h"

namespace hostkit {

struct InputStream {
  std::string path;
  VideoCodec codec = VideoCodec::kH264;
  std::vector<Bytes> nals;
  std::vector<AccessUnit> units;
};

// The largest input or reference file read: the programs hold it whole,
// and its NAL units beside it, so this bounds their memory at about twice
// it (over half an hour of video at 1 Mbit/s).
constexpr size_t kMaxInputBytes = size_t{256} << 20;

// False with a message for a missing or unreadable file, for one that is
// not a regular file (a FIFO, a device, a directory) or is larger than
// kMaxInputBytes, for one that holds no NAL unit, and for one that is not
// an Annex-B byte stream of codec; when the file reads as a stream of the
// other codec, the message says so and names the --codec to give.
bool LoadInputStream(const std::string& path, InputStream& out, std::string& error,
                     VideoCodec codec = VideoCodec::kH264);

// The bundled sample of the codec: share/tevrtp/sample.h264 (.h265) of an
// installed prefix, else data/sample.h264 (.h265) of the source tree.
std::string BundledSamplePath(VideoCodec codec = VideoCodec::kH264);

// RTP timestamp (90 kHz) of access unit index at fps frames per second.
uint32_t FrameTimestamp(uint32_t base, size_t index, double fps);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_INPUT_STREAM_H
