// The statistics lines a session writes as it ends (its destructor): what
// it sent and what it received, beside the statistics a host reads through
// plain structs while it runs (session_options.cpp).
#include "session_base.h"

#include "trace_line.h"

void CMMRTPSessionBase::displayStatisticInfo() {
  if (CreatedMediaPacketNumber != 0) {
    TEV_INFO << "CMMRTPSessionBase::displayStatisticInfo SourceID = " << SourceID
             << ", CreatedMediaPacketNumber = " << CreatedMediaPacketNumber
             << ", CreatedFECPacketNumber = " << CreatedFECPacketNumber;
  }
  if (ReceivedPacketNumber != 0) {
    const unsigned int receivedTime = LastReceivedTime - FirstReceivedTime;
    TEV_INFO << "CMMRTPSessionBase::displayStatisticInfo SourceID = " << SourceID << ", ReceivedTime = "
             << receivedTime << " ms" << ", ReceivedPacketNumber = " << ReceivedPacketNumber
             << ", ReceivedPacketBytes = " << ReceivedPacketBytes
             << ", ReceivedMediaPacketNumber = " << ReceivedMediaPacketNumber
             << ", ReceivedValidMediaPacketNumber = " << ReceivedValidMediaPacketNumber
             << ", ReceivedFECPacketNumber = " << ReceivedFECPacketNumber
             << ", ReceivedValidFECPacketNumber = " << ReceivedValidFECPacketNumber
             << ", RecoveredMediaPacketNumber = " << RecoveredMediaPacketNumber
             << ", DeliveredDataBytes = " << DeliveredDataBytes;
  }
}
