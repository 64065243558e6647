// Which recovery a kept or arriving FEC packet goes to, by its payload
// type: the one step between the receive path and the two recoveries, so
// that neither recovery calls back into the path or into the other.
#include "session_base.h"

#include "trace_line.h"

void CMMRTPSessionBase::recoverPacketWithFEC(CTevRtpPacket* fecPacket, int* pKeep) {
  *pKeep = 0;
  lastFecWait_.waiting = false;
  if (fecPacket == nullptr) {
    TEV_ERROR << "CMMRTPSessionBase::recoverPacketWithFEC invalid parameter: fecPacket = " << fecPacket;
    return;
  }
  const unsigned int pt = fecPacket->get_payload_type();
  if (pt == config_.xorFecPayloadType) {
    recoverPacketWithXORFEC(fecPacket, pKeep);
  } else if (pt == config_.rsFecPayloadType) {
    recoverPacketWithRSFEC(fecPacket, pKeep);
  }
}
