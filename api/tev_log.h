// Routing the library's diagnostic lines to a function of the host.
//
// Without a function set, every line goes to the outside trace library
// (libdozevuvi.so / dozevuvi.dll beside the executable), as it always has.
// With one set, every line goes to it instead and the trace library is not
// loaded for it.
#ifndef TEVRTP_TEV_LOG_H
#define TEVRTP_TEV_LOG_H

#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

TEVRTP_C_BEGIN
// level: 0 error, 1 warning, 2 info. text: the whole line, prefix and tag
// included ("TEV Warning: [TevRtp]: ..."), without a newline, valid only
// during the call. context: the value given with the function.
typedef void(TEVRTP_CALL* TevRTPLogFunction)(void* context, int level, const char* text);

// Sends every later line to function (with context), or back to the trace
// library for a null function. Lines come from whatever thread makes the
// call that writes them, several at once when sessions run on several
// threads; the function must not call SetTevRTPLogFunction itself. Once
// SetTevRTPLogFunction returns, no line reaches the function it replaced:
// a host may then free that function's context.
TEVRTP_API void TEVRTP_CALL SetTevRTPLogFunction(TevRTPLogFunction function, void* context);
TEVRTP_C_END

#pragma pack(pop)

#endif  // TEVRTP_TEV_LOG_H
