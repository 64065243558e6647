// random32: the exported random number helper.
#ifndef TEVRTP_TEV_RANDOM_H
#define TEVRTP_TEV_RANDOM_H

#include "tevrtp_export.h"

TEVRTP_C_BEGIN
// A nonzero value of the C runtime's rand(), widened to 32 bits. The first
// call in the process seeds the generator from the wall clock.
TEVRTP_API unsigned int random32(void);
TEVRTP_C_END

#endif  // TEVRTP_TEV_RANDOM_H
