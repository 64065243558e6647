// tev_swap: the exported byte-order conversion. On a little-endian host it
// reverses n bytes in place (network order <-> host order); on a big-endian
// host it does nothing. The same call converts in both directions.
#ifndef TEVRTP_BYTE_ORDER_H
#define TEVRTP_BYTE_ORDER_H

#include "tevrtp_export.h"

// The layout below is the library's whatever packing the host compiles
// with (tevrtp_export.h).
#pragma pack(push, 8)

TEVRTP_C_BEGIN
TEVRTP_API void TEVRTP_CALL tev_swap(void* p, int n);
TEVRTP_C_END

#ifdef __cplusplus
// Host <-> network order of one 16- or 32-bit value, through tev_swap.
inline unsigned short tev_swap16(unsigned short v) {
  tev_swap(&v, 2);
  return v;
}
inline unsigned int tev_swap32(unsigned int v) {
  tev_swap(&v, 4);
  return v;
}
#endif

#pragma pack(pop)

#endif  // TEVRTP_BYTE_ORDER_H
