#include "codec_session.h"

#include "tev_rtp_session_options.h"

namespace hostkit {

ITevRTPSession* CreateCodecSession(VideoCodec codec, ITevRTPSessionSink* sink, uint32_t ssrc) {
  ITevRTPSession* session = nullptr;
  if (codec == VideoCodec::kH264) {
    CreateTevRTPSession(&session, sink, ssrc, 2);
    return session;
  }
  TevRTPSessionOptions options;
  InitTevRTPSessionOptions(&options);
  options.sourceId = ssrc;
  options.codec = TEVRTP_CODEC_H265;
  return CreateTevRTPSessionWithOptions(&session, sink, &options) == 0 ? session : nullptr;
}

}  // namespace hostkit
