// The RTCP fuzzer's second mode: packets built from fields the input gives,
// then read back through the parser, which must return those same fields.
#ifndef TEVRTP_FUZZ_RTCP_ROUND_TRIP_H
#define TEVRTP_FUZZ_RTCP_ROUND_TRIP_H

#include "fuzz_input.h"
#include "tev_rtcp_stack.h"

namespace tevrtp_fuzz {

void RtcpRoundTrip(ITevRTCPStack* stack, FuzzInput& in);

}  // namespace tevrtp_fuzz

#endif  // TEVRTP_FUZZ_RTCP_ROUND_TRIP_H
