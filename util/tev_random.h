// random32: the exported random number helper.
#ifndef TEVRTP_TEV_RANDOM_H
#define TEVRTP_TEV_RANDOM_H

#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

TEVRTP_C_BEGIN
// A nonzero value of the C runtime's rand(), widened to 32 bits. The first
// call in the process seeds the generator from the wall clock.
TEVRTP_API unsigned int TEVRTP_CALL random32(void);
TEVRTP_C_END

#pragma pack(pop)

#endif  // TEVRTP_TEV_RANDOM_H
