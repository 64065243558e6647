// The video codec a host program carries (H.264, RFC 6184; H.265, RFC
// 7798), and the NAL unit header facts that checking, grouping, matching
// and describing a stream need for either: H.264 has a one-byte header
// with the type in its low five bits (H.264 7.3.1), H.265 a two-byte one
// with the type in bits 1 to 6 of its first byte, the layer across both
// and the temporal id plus 1 in the low three bits of the second (H.265
// 7.3.1.2).
#ifndef TEVRTP_HOSTKIT_VIDEO_CODEC_H
#define TEVRTP_HOSTKIT_VIDEO_CODEC_H

#include <cstddef>
#include <string>

#include "annexb.h"

namespace hostkit {

enum class VideoCodec { kH264, kH265 };

// "h264" or "h265", as --codec takes it; false with a message naming the
// option for anything else.
bool ParseCodecOption(const std::string& text, VideoCodec& out, std::string& error);
// "H.264" or "H.265", for messages.
const char* CodecTitle(VideoCodec codec);
// The SDP encoding name (RFC 6184 section 8.1, RFC 7798 section 7.1).
const char* CodecRtpName(VideoCodec codec);

// H.265 NAL unit types (H.265 table 7-1) the programs look at.
enum H265NalType : int {
  kH265BlaWLp = 16,
  kH265IdrWRadl = 19,
  kH265IdrNLp = 20,
  kH265RsvIrap23 = 23,
  kH265LastVcl = 31,
  kH265Vps = 32,
  kH265Sps = 33,
  kH265Pps = 34,
  kH265Aud = 35,
  kH265PrefixSei = 39,
  kH265FirstUnspecified = 48,  // 48 to 63: RFC 7798 takes 48, 49 and 50 for its payload structures
};

// Bytes of the NAL unit header.
inline size_t NalHeaderSize(VideoCodec codec) { return codec == VideoCodec::kH265 ? 2 : 1; }

// The type field; 0 for a unit shorter than its header (H.265: -1, since
// 0 is a slice type there).
int NalTypeOf(VideoCodec codec, const Bytes& nal);
bool IsVclNal(VideoCodec codec, int type);
// H.264 SPS and PPS; H.265 VPS, SPS and PPS.
bool IsParameterSet(VideoCodec codec, int type);
// An H.264 IDR slice; an H.265 IRAP picture's slice (types 16 to 23).
bool IsRandomAccessSlice(VideoCodec codec, int type);
// H.265 nuh_layer_id (H.264: 0).
int NalLayerOf(VideoCodec codec, const Bytes& nal);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_VIDEO_CODEC_H
