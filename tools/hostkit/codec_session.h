// The programs' sessions for a codec: an H.264 one from the documented
// factory, as it always was, and an H.265 one from the session-options
// factory, the one that takes a codec.
#ifndef TEVRTP_HOSTKIT_CODEC_SESSION_H
#define TEVRTP_HOSTKIT_CODEC_SESSION_H

#include <cstdint>

#include "tev_rtp_session.h"
#include "video_codec.h"

namespace hostkit {

// A new session that writes ssrc into what it builds and delivers to sink
// (which may be null for a sender); null when the library gives none. The
// caller destroys it with DestroyTevRTPSession.
ITevRTPSession* CreateCodecSession(VideoCodec codec, ITevRTPSessionSink* sink, uint32_t ssrc);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_CODEC_SESSION_H
