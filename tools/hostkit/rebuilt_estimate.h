// What a receiver alone can tell about FEC repair: which media packets
// never arrived (by RFC 3550 sequence tracking) yet had their bytes
// delivered by the session.
#ifndef TEVRTP_HOSTKIT_REBUILT_ESTIMATE_H
#define TEVRTP_HOSTKIT_REBUILT_ESTIMATE_H

#include <cstdint>

#include "media_receiver.h"

namespace hostkit {

// A missing packet counts as rebuilt when a unit was delivered under its
// sequence number, or when it lies inside a fragmented unit delivered
// complete (between the unit's first packet and the arrived fragment that
// ends it). Missing fragments of units never delivered whole are not
// counted, so this may fall short of what the session rebuilt.
int64_t EstimateRebuilt(const MediaReceiver& receiver, uint32_t first_seq, uint32_t expected);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_REBUILT_ESTIMATE_H
