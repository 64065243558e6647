// The session base's life cycle, header stamping, sequence number draws and serial comparisons.
#include "session_base.h"

#include "rs_model_cache.h"
#include "rtp_fixed_header.h"
#include "seeded_rand.h"
#include "trace_line.h"

std::once_flag CMMRTPSessionBase::randomSeedFlag;

CMMRTPSessionBase::CMMRTPSessionBase(ITevRTPSessionSink* sink, unsigned int sourceId)
    : sink(sink),
      SourceID(sourceId),
      MediaPayloadType(kDefaultMediaPayloadType),
      MediaSequenceNumber(0),
      FECSequenceNumber(0),
      FirstReceivedTime(0),
      LastReceivedTime(0),
      FirstPacketFlag(1),
      CreatedMediaPacketNumber(0),
      CreatedFECPacketNumber(0),
      ReceivedPacketNumber(0),
      ReceivedPacketBytes(0),
      ReceivedMediaPacketNumber(0),
      ReceivedValidMediaPacketNumber(0),
      ReceivedFECPacketNumber(0),
      ReceivedValidFECPacketNumber(0),
      RecoveredMediaPacketNumber(0),
      DeliveredDataBytes(0) {
  // Media first, then FEC: a session seeded alike starts both numbers alike.
  MediaSequenceNumber = static_cast<unsigned short>(getRandomNumber());
  FECSequenceNumber = static_cast<unsigned short>(getRandomNumber());
  RsMapRetain();
}

CMMRTPSessionBase::~CMMRTPSessionBase() {
  displayStatisticInfo();
  // Nothing may reach the host while the stores are being torn down.
  sink = nullptr;
  releaseAllPackets();
  RsMapRelease();
}

bool CMMRTPSessionBase::headerFits(CTevRtpPacket* packet) {
  if (packet == nullptr) {
    TEV_ERROR << "CMMRTPSessionBase::setPacketHeader invalid parameter, packet = " << packet;
    return false;
  }
  constexpr int kFixedHeaderBytes = static_cast<int>(tevrtp::rtp::kFixedHeaderSize);
  if (packet->get_buffer() == nullptr || packet->get_buffer_size() < kFixedHeaderBytes) {
    // The header setters would write nothing: a stamped header must not be
    // reported for a packet that holds none.
    TEV_ERROR << "CMMRTPSessionBase::setPacketHeader packet buffer is too small, bufferSize = "
              << packet->get_buffer_size() << ", needSize = " << kFixedHeaderBytes;
    return false;
  }
  return true;
}

// Stamps the fixed header (rtp_fixed_header.h): P, X and CC stay 0; the
// marker starts at 1 and FU-A clears it on all fragments but the last.
int CMMRTPSessionBase::setPacketHeader(unsigned int timestamp, CTevRtpPacket* packet) {
  if (!headerFits(packet)) return -1;
  CreatedMediaPacketNumber += 1;
  packet->reset();
  packet->set_version(2);
  packet->set_sequence_number(MediaSequenceNumber);
  MediaSequenceNumber = static_cast<unsigned short>(MediaSequenceNumber + 1);
  packet->set_payload_type(static_cast<unsigned int>(MediaPayloadType));
  packet->set_marker_flag(true);
  packet->set_sync_source(SourceID);
  packet->set_timestamp(timestamp);
  return 0;
}

void CMMRTPSessionBase::configure(const tevrtp::SessionConfig& config) {
  config_ = config;
  MediaPayloadType = static_cast<int>(config.mediaPayloadType);
  store_.SetRepairHorizon(config.repairHorizonMs == 0 ? tevrtp::ReceiveStore::kHorizonIsLifetime
                                                      : config.repairHorizonMs);
}

int CMMRTPSessionBase::getRandomNumber() { return tevrtp::SeededRand(randomSeedFlag); }

int CMMRTPSessionBase::compareSeq(unsigned short a, unsigned short b) {
  const unsigned short d = static_cast<unsigned short>(a - b);
  if (d == 0) return 0;
  return d <= 0x8000u ? 1 : -1;
}

int CMMRTPSessionBase::compareTimestamp(unsigned int a, unsigned int b) {
  const unsigned int d = a - b;
  if (d == 0) return 0;
  return d <= 0x80000000u ? 1 : -1;
}
