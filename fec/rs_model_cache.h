// The process-wide cache of Reed-Solomon code models shared by all sessions.
//
// Each session holds the cache from construction (RsMapRetain) to
// destruction (RsMapRelease). A model from GetRsModel belongs to the cache:
// never delete it, and use it only while holding the cache. The cache keeps
// the 64 pairs asked for last; a model handed out here stays valid until
// the cache is emptied even when its pair has left. The last
// release deletes every cached model; whatever is built while nobody holds
// the cache is deleted by the next retain or release.
// Threads: the three functions share one process-wide lock, held to look a
// model up and never while a block is coded, so they may be called from any
// thread, and sessions on different threads need no lock of the host
// between them, RS generation and recovery included.
#ifndef TEVRTP_RS_MODEL_CACHE_H
#define TEVRTP_RS_MODEL_CACHE_H

#include "rs_fec.h"
#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

TEVRTP_C_BEGIN
// The cached model for (k, n), built on first request. Null when the pair
// is refused (see CRsFec::CreateRsModel); a later call tries again.
TEVRTP_API rs_param_* TEVRTP_CALL GetRsModel(int k, int n);
// Registers one more holder of the cache.
TEVRTP_API void TEVRTP_CALL RsMapRetain(void);
// Unregisters one holder; the count never drops below 0.
TEVRTP_API void TEVRTP_CALL RsMapRelease(void);
TEVRTP_C_END

#pragma pack(pop)

#endif  // TEVRTP_RS_MODEL_CACHE_H
