#include "tev_rtp_session.h"

#include <new>

#include "boundary_guard.h"
#include "svc_session.h"
#include "trace_line.h"

void CreateTevRTPSession(ITevRTPSession** out, ITevRTPSessionSink* sink, unsigned int sourceId, int version) {
  if (out == nullptr) {
    // Nowhere to hand the session to: building one would only leak it.
    TEV_ERROR << "CreateTevRTPSession invalid parameter, session = " << out;
    return;
  }
  if (version != 2) {
    TEV_WARNING << "CreateTevRTPSession rtp version isn't support, version = " << version;
    *out = nullptr;
    return;
  }
  *out = nullptr;
  // nothrow covers only the allocation; a constructor that throws leaves *out at the null stored
  // above.
  tevrtp::GuardedCall("CreateTevRTPSession", [&] { *out = new (std::nothrow) CMMRTPSession4SVC(sink, sourceId); });
}

void DestroyTevRTPSession(ITevRTPSession* session) { delete session; }
