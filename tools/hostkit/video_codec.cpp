#include "video_codec.h"

#include "h264_nal.h"

namespace hostkit {

bool ParseCodecOption(const std::string& text, VideoCodec& out, std::string& error) {
  if (text == "h264" || text == "h265") {
    out = text == "h265" ? VideoCodec::kH265 : VideoCodec::kH264;
    return true;
  }
  error = "--codec must be h264 or h265, got '" + text + "'";
  return false;
}

const char* CodecTitle(VideoCodec codec) { return codec == VideoCodec::kH265 ? "H.265" : "H.264"; }

const char* CodecRtpName(VideoCodec codec) { return codec == VideoCodec::kH265 ? "H265" : "H264"; }

int NalTypeOf(VideoCodec codec, const Bytes& nal) {
  if (codec == VideoCodec::kH264) return NalTypeOf(nal);
  return nal.size() < 2 ? -1 : (nal[0] >> 1) & 0x3F;
}

bool IsVclNal(VideoCodec codec, int type) {
  return codec == VideoCodec::kH264 ? IsVclNal(type) : type >= 0 && type <= kH265LastVcl;
}

bool IsParameterSet(VideoCodec codec, int type) {
  return codec == VideoCodec::kH264 ? IsParameterSet(type) : type >= kH265Vps && type <= kH265Pps;
}

bool IsRandomAccessSlice(VideoCodec codec, int type) {
  return codec == VideoCodec::kH264 ? type == kNalSliceIdr : type >= kH265BlaWLp && type <= kH265RsvIrap23;
}

int NalLayerOf(VideoCodec codec, const Bytes& nal) {
  if (codec == VideoCodec::kH264 || nal.size() < 2) return 0;
  return ((nal[0] & 0x01) << 5) | (nal[1] >> 3);
}

}  // namespace hostkit
