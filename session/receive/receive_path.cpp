// The receiving half of the session: every datagram the host hands in is
// copied into a packet object, sorted into the media or the FEC store, and
// followed by delivery, FEC recovery, the merge of rebuilt packets and the
// expiry of old frames.
#include "session_base.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "boundary_guard.h"
#include "packet_bytes.h"
#include "rs_fec_header.h"
#include "rtp_fixed_header.h"
#include "rtp_fec_packet.h"
#include "trace_line.h"
#include "xor_fec_header.h"

namespace {

// Whether the packet holds the headers its payload type promises, so that
// nothing further down reads a header field outside the packet.
bool HoldsItsHeaders(CTevRtpPacket& packet, unsigned int pt, const tevrtp::SessionConfig& config) {
  // The XOR FEC header follows the fixed RTP header, whose CC and X carry
  // recovery values and add nothing to it.
  if (pt == config.xorFecPayloadType) {
    return packet.get_packet_size() >=
           static_cast<int>(tevrtp::rtp::kFixedHeaderSize + tevrtp::rtp::kXorFecHeaderSize);
  }
  if (!tevrtp::PacketIsWhole(packet)) return false;
  // The RS FEC header opens the payload, wherever the RTP header rules put it.
  if (pt == config.rsFecPayloadType) {
    return packet.get_payload_size() >= static_cast<int>(tevrtp::rtp::kRsFecHeaderSize);
  }
  return true;
}

// The 1st, 2nd, 4th, 8th ... refusal of a kind gets a line: a flood of
// foreign datagrams is counted without flooding the host's log.
bool WorthALine(std::uint32_t count) { return (count & (count - 1)) == 0; }

void WarnMalformed(CTevRtpPacket& packet, unsigned int pt) {
  TEV_WARNING << "CMMRTPSessionBase::InputReceivedData packet headers exceed its size, type = " << pt
              << ", packetSize = " << packet.get_packet_size() << ", headerSize = " << packet.get_header_size();
}

}  // namespace

int CMMRTPSessionBase::InputReceivedData(unsigned char* data, int dataLen, unsigned int receivedTime) {
  return tevrtp::GuardedCall("CMMRTPSessionBase::InputReceivedData", -1,
                             [&] { return receiveDatagram(data, dataLen, receivedTime); });
}

int CMMRTPSessionBase::receiveDatagram(unsigned char* data, int dataLen, unsigned int receivedTime) {
  if (FirstPacketFlag == 1) {
    FirstReceivedTime = receivedTime;
    FirstPacketFlag = 0;
  }
  LastReceivedTime = receivedTime;
  store_.AdvanceClock(receivedTime);
  ReceivedPacketNumber += 1;
  ReceivedPacketBytes += static_cast<unsigned int>(dataLen);

  if (data == nullptr) {
    counters_.malformed += 1;
    TEV_ERROR << "CMMRTPSessionBase::InputReceivedData load data failed" << ", data = " << data
              << ", dataLen = " << dataLen;
    return -1;
  }
  // The payload type byte and every header field lie in the fixed header:
  // a shorter datagram is not an RTP packet.
  if (dataLen < static_cast<int>(tevrtp::rtp::kFixedHeaderSize)) {
    counters_.malformed += 1;
    TEV_WARNING << "CMMRTPSessionBase::InputReceivedData data is shorter than rtp header, dataLen = " << dataLen;
    return -1;
  }
  // A session met again after many others finds its state out of the
  // cache: what storing the datagram reads is asked for before the filter,
  // so that its misses overlap the work up to the copy.
  const tevrtp::rtp::FixedHeader header(tevrtp::ByteReader::FromInt(data, dataLen));
  const bool xorFec = header.payload_type() == config_.xorFecPayloadType;
  store_.PrefetchFor(header.sequence_number());
  store_.pool().PrefetchFor(dataLen, xorFec);
  if (filterDatagram(data, dataLen) != 0) return 1;
  // What has passed the repair horizon goes back to the pool here, once a
  // call and before the copy is taken from it: the copy then lands in a
  // packet just touched instead of one that has been out of the cache
  // since its last use. It hands nothing over, so letting go ahead of the
  // expiry that follows the copy changes nothing the stream sees.
  if (store_.ReleasePastHorizon(receivedTime, config_.frameLifetimeMs)) store_.pool().PrefetchFor(dataLen, xorFec);
  // The stored copy is about the datagram's own size: the 1248 bytes a
  // packet made from bytes gets would let a flood of tiny datagrams hold a
  // hundred times their size.
  PooledPacket packet = pooled(store_.pool().Take(data, dataLen, xorFec));
  // A packet that found no memory for its copy holds nothing; on Windows the
  // packet's own allocation gives null rather than throwing.
  if (packet == nullptr || packet->get_buffer() == nullptr) {
    TEV_ERROR << "CMMRTPSessionBase::InputReceivedData load data failed" << ", data = " << data
              << ", dataLen = " << dataLen;
    return -1;
  }
  const unsigned int pt = packet->get_payload_type();
  if (isFECPayloadType(pt)) {
    ReceivedFECPacketNumber += 1;
    if (!HoldsItsHeaders(*packet, pt, config_)) {
      counters_.malformed += 1;
      WarnMalformed(*packet, pt);
      return -1;
    }
    return inputReceivedFECPacket(packet.release());
  }
  if (pt == static_cast<unsigned int>(MediaPayloadType)) {
    ReceivedMediaPacketNumber += 1;
    if (!HoldsItsHeaders(*packet, pt, config_)) {
      counters_.malformed += 1;
      WarnMalformed(*packet, pt);
      return -1;
    }
    return inputReceivedMediaPacket(packet.release());
  }
  counters_.unknownPayloadType += 1;
  TEV_INFO << "CMMRTPSessionBase::InputReceivedData payload type is unknown" << ", type  = " << pt;
  return 1;
}

int CMMRTPSessionBase::filterDatagram(const unsigned char* data, int dataLen) {
  const tevrtp::rtp::FixedHeader header(tevrtp::ByteReader::FromInt(data, dataLen));
  if (config_.versionTwoOnly && header.version() != 2) {
    counters_.filteredVersion += 1;
    if (WorthALine(counters_.filteredVersion)) {
      TEV_WARNING << "CMMRTPSessionBase::InputReceivedData rtp version is refused, version = "
                  << static_cast<int>(header.version()) << ", refused = " << counters_.filteredVersion;
    }
    return 1;
  }
  if (!config_.filterSource) return 0;
  const bool fec = isFECPayloadType(header.payload_type()) != 0;
  const std::uint32_t accepted = fec ? config_.acceptedFecSource : config_.acceptedSource;
  if (header.ssrc() == accepted) return 0;
  counters_.filteredSource += 1;
  if (WorthALine(counters_.filteredSource)) {
    TEV_WARNING << "CMMRTPSessionBase::InputReceivedData ssrc is refused, ssrc = " << header.ssrc()
                << ", refused = " << counters_.filteredSource;
  }
  return 1;
}

// Expiry runs first, so that a number whose packet has left the window is
// free again before the duplicate check: a flood of numbers must not shut
// out the real stream that follows it.
int CMMRTPSessionBase::inputReceivedMediaPacket(CTevRtpPacket* packet) {
  PooledPacket owned = pooled(packet);
  removeTimeoutFrames();
  const unsigned short seq = packet->get_sequence_number();
  if (store_.Seen(seq)) {
    counters_.duplicateMedia += 1;
    return 0;
  }
  ReceivedValidMediaPacketNumber += 1;
  store_.MakeRoomFor(tevrtp::ReceiveStore::ChargeOf(*packet), LastReceivedTime);
  if (!haveFirstMedia_) {
    haveFirstMedia_ = true;
    firstMediaTs_ = packet->get_timestamp();
  }
  storeMediaPacket(seq, owned.release());
  unit_info_t* unit = listMediaPacket(packet->get_timestamp(), seq);
  dealStoredPacket(packet, unit);
  dealFECPacketList();
  return 0;
}

// FEC-only traffic runs expiry too, or kept FEC packets would never go.
int CMMRTPSessionBase::inputReceivedFECPacket(CTevRtpPacket* fecPacket) {
  PooledPacket owned = pooled(fecPacket);
  removeTimeoutFrames();
  const unsigned short seq = fecPacket->get_sequence_number();
  if (getFECPacket(seq) != nullptr) {
    counters_.duplicateFec += 1;
    return 0;
  }
  ReceivedValidFECPacketNumber += 1;
  // The packets it covers that were complete have left with the horizon:
  // it could only rebuild what was handed over already.
  if (store_.PastRepairHorizon(fecPacket->get_timestamp())) return 0;
  int keep = 1;
  recoverPacketWithFEC(fecPacket, &keep);
  if (keep == 1 && !store_.InReach(lastFecWait_)) {
    TEV_WARNING << "CMMRTPSessionBase::inputReceivedFECPacket fec window is out of reach, seq = " << seq
                << ", baseSeq = " << lastFecWait_.base << ", newestMediaSeq = " << store_.NewestMedia();
    counters_.fecOutOfReach += 1;
    keep = 0;
  }
  if (keep == 1) {
    store_.MakeRoomForKeptFec();
    store_.MakeRoomFor(tevrtp::ReceiveStore::ChargeOf(*fecPacket), LastReceivedTime);
    storeFECPacket(seq, owned.release());
  } else {
    owned.reset();
  }
  dealRecoverPacketList();
  return 0;
}

// One walk, in ascending sequence order, over the kept FEC packets that may
// get further than at their last attempt; the others would find what they
// found then, so trying them again could change nothing. Each one that
// reports itself of no further use leaves the store.
void CMMRTPSessionBase::retryKeptFECPackets() {
  if (referenceWalks() != nullptr) return referenceWalks()->RetryKeptFec(*this);
  for (int next = store_.NextRetry(0); next >= 0; next = store_.NextRetry(next + 1)) {
    const unsigned short seq = static_cast<unsigned short>(next);
    store_.TakeRetry(seq);
    CTevRtpPacket* fecPacket = store_.Fec(seq);
    if (fecPacket == nullptr) continue;
    int keep = 1;
    recoverPacketWithFEC(fecPacket, &keep);
    if (keep == 0) {
      store_.DropFec(seq);
    } else {
      store_.AfterRetry(seq, lastFecWait_);
    }
  }
}

void CMMRTPSessionBase::dealFECPacketList() {
  retryKeptFECPackets();
  dealRecoverPacketList();
}

// Moves every rebuilt packet into the media store in ascending order;
// returns how many were new. Each leaves the recovered store before it is
// stored, so that a failure on the way leaves it owned by one store only.
int CMMRTPSessionBase::mergeRecoveredPackets() {
  int merged = 0;
  while (std::unique_ptr<CTevRtpPacket> packet = store_.TakeRecovered()) {
    const unsigned short seq = packet->get_sequence_number();
    if (store_.Seen(seq)) {
      TEV_WARNING << "CMMRTPSessionBase::dealRecoverPacketList recover repeat packet: seq = " << seq
                  << ", ts = " << packet->get_timestamp();
      continue;
    }
    RecoveredMediaPacketNumber += 1;
    CTevRtpPacket* stored = packet.get();
    store_.MakeRoomFor(tevrtp::ReceiveStore::ChargeOf(*stored), LastReceivedTime);
    storeMediaPacket(seq, packet.release());
    unit_info_t* unit = listMediaPacket(stored->get_timestamp(), seq);
    dealStoredPacket(stored, unit);
    merged += 1;
  }
  return merged;
}

// Merging and re-scanning alternate until a merge adds nothing. A loop,
// not calls from the merge to the re-scan and back, so that a long chain
// of recoveries, each making the next possible, takes no stack depth; the
// deliveries keep the order of the chain, and expiry runs once at the end.
void CMMRTPSessionBase::dealRecoverPacketList() {
  bool mergedAny = false;
  while (mergeRecoveredPackets() > 0) {
    mergedAny = true;
    retryKeptFECPackets();
  }
  if (mergedAny) removeTimeoutFrames();
}

int CMMRTPSessionBase::isFECPayloadType(unsigned int payloadType) {
  return (payloadType == config_.xorFecPayloadType || payloadType == config_.rsFecPayloadType) ? 1 : 0;
}
