// Reed-Solomon FEC recovery: once any k of a block's k + m packets are at
// hand, every missing media packet of the block is rebuilt in one decoding.
#include "session_base.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "packet_bytes.h"
#include "rs_fec.h"
#include "rs_fec_header.h"
#include "rs_model_cache.h"
#include "rs_model_cache_internal.h"
#include "trace_line.h"

namespace {

constexpr int kMaxBlocks = CMMRTPSessionBase::kMaxRsBlocks;
constexpr int kLengthBlockBytes = static_cast<int>(tevrtp::rtp::kRsLengthBlockSize);

using tevrtp::rtp::RsFecHeader;

// The RS FEC header of a parity packet, not whole when the payload cannot
// hold it.
RsFecHeader HeaderOfParity(CTevRtpPacket& fec) { return RsFecHeader::At(tevrtp::PayloadContent(fec)); }

// The parity block behind the RS FEC header.
tevrtp::ByteReader ParityBytes(CTevRtpPacket& fec) { return RsFecHeader::ParityBlock(tevrtp::PayloadContent(fec)); }

// One block as this call sees it: the positions used for decoding and the
// missing media positions, with the tables Decode reads.
struct RsBlock {
  int k = 0;
  int m = 0;
  unsigned short base = 0;     // sequence number of the block's first media packet
  unsigned short ownSeq = 0;   // sequence number of the FEC packet this call was given
  unsigned short fecBase = 0;  // sequence number of the block's first FEC packet
  int usedCount = 0;
  int missingCount = 0;
  std::array<int, kMaxBlocks> used{};
  std::array<int, kMaxBlocks> missing{};
  std::array<unsigned char*, kMaxBlocks> blocks{};
  std::array<int, kMaxBlocks> sizes{};
  std::array<std::array<unsigned char, kLengthBlockBytes>, kMaxBlocks> lengths{};
  std::array<unsigned char*, kMaxBlocks> lengthBlocks{};
  int maxPacketLen = 0;
  int maxFecPayloadLen = 0;
  int minFecPayloadLen = 0;
};

// FEC position k + j: the FEC packet this call was given, or a stored RS packet whose parity block
// can be read. Another kind of packet under that number is not available.
CTevRtpPacket* ParityPacket(CMMRTPSessionBase& session, const RsBlock& b, int j, CTevRtpPacket* own) {
  const unsigned short seq = static_cast<unsigned short>(b.fecBase + j);
  if (seq == b.ownSeq) return own;
  CTevRtpPacket* packet = session.getFECPacket(seq);
  if (packet == nullptr || packet->get_payload_type() != session.config().rsFecPayloadType) return nullptr;
  return HeaderOfParity(*packet).whole() ? packet : nullptr;
}

void CollectMediaPositions(CMMRTPSessionBase& session, RsBlock& b) {
  for (int i = 0; i < b.k; ++i) {
    const unsigned short seq = static_cast<unsigned short>(b.base + i);
    if (session.getPresentPacket(seq) != nullptr) {
      b.used[b.usedCount++] = i;
    } else {
      b.missing[b.missingCount++] = i;
    }
  }
}

void CollectParityPositions(CMMRTPSessionBase& session, RsBlock& b, CTevRtpPacket* own) {
  for (int j = 0; j < b.m && b.usedCount < b.k; ++j) {
    if (ParityPacket(session, b, j, own) != nullptr) b.used[b.usedCount++] = b.k + j;
  }
}

void FillTables(CMMRTPSessionBase& session, RsBlock& b, CTevRtpPacket* own, const RsFecHeader& ownHeader) {
  for (int u = 0; u < b.usedCount; ++u) {
    const int pos = b.used[u];
    b.lengthBlocks[u] = b.lengths[u].data();
    if (pos < b.k) {
      CTevRtpPacket* packet = session.getPresentPacket(static_cast<unsigned short>(b.base + pos));
      const tevrtp::ByteReader bytes = tevrtp::PacketContent(*packet);
      b.blocks[u] = const_cast<unsigned char*>(bytes.data());
      b.sizes[u] = static_cast<int>(bytes.size());
      tevrtp::rtp::StoreRsLengthBlock(b.lengthBlocks[u], static_cast<std::uint32_t>(bytes.size()));
      if (b.sizes[u] > b.maxPacketLen) b.maxPacketLen = b.sizes[u];
    } else {
      CTevRtpPacket* packet = ParityPacket(session, b, pos - b.k, own);
      const RsFecHeader h = packet == own ? ownHeader : HeaderOfParity(*packet);
      const tevrtp::ByteReader parity = ParityBytes(*packet);
      b.blocks[u] = const_cast<unsigned char*>(parity.data());
      b.sizes[u] = static_cast<int>(parity.size());
      tevrtp::rtp::StoreRsLengthBlock(b.lengthBlocks[u], h.length_recovery());
      if (b.sizes[u] > b.maxFecPayloadLen) b.maxFecPayloadLen = b.sizes[u];
      if (b.minFecPayloadLen == 0 || b.sizes[u] < b.minFecPayloadLen) b.minFecPayloadLen = b.sizes[u];
    }
  }
}

// Builds the packet for missing position t from its decoded bytes; null,
// with a warning, when the decoded size does not describe a packet within
// the output buffer.
CTevRtpPacket* BuildRebuilt(const RsBlock& b, int t, unsigned char* out, int outLen, std::uint32_t len) {
  const unsigned short expected = static_cast<unsigned short>(b.base + b.missing[t]);
  if (len > static_cast<std::uint32_t>(outLen) || len < tevrtp::rtp::kFixedHeaderSize) {
    TEV_WARNING << "CMMRTPSessionBase::recoverPacketWithRSFEC recovered length is invalid, requestSeq = "
                << expected << ", recoveredLen = " << len << ", fecPayloadSize = " << outLen;
    return nullptr;
  }
  CTevRtpPacket* packet = new CTevRtpPacket(out, static_cast<int>(len));
  if (packet == nullptr) return nullptr;  // Windows: the packet heap gives null, not a throw
  if (!tevrtp::PacketIsWhole(*packet)) {
    TEV_WARNING << "CMMRTPSessionBase::recoverPacketWithRSFEC recovered header exceeds its size, requestSeq = "
                << expected << ", recoveredLen = " << len << ", headerSize = " << packet->get_header_size();
    delete packet;
    return nullptr;
  }
  return packet;
}

// Stores what the decoding produced, in ascending position order; true when
// a packet carried another sequence number than its position asks for.
bool StoreRebuilt(CMMRTPSessionBase& session, const RsBlock& b, const std::array<unsigned char*, kMaxBlocks>& outs,
                  int outLen, const std::array<unsigned char*, kMaxBlocks>& lengthOuts) {
  bool mismatch = false;
  for (int t = 0; t < b.missingCount; ++t) {
    const std::uint32_t len = tevrtp::rtp::LoadRsLengthBlock(lengthOuts[t]);
    std::unique_ptr<CTevRtpPacket> packet(BuildRebuilt(b, t, outs[t], outLen, len));
    if (packet == nullptr) continue;
    const unsigned short expected = static_cast<unsigned short>(b.base + b.missing[t]);
    const unsigned short seq = packet->get_sequence_number();
    if (seq != expected) {
      TEV_WARNING << "CMMRTPSessionBase::recoverPacketWithRSFEC recover seq number is differ with request"
                  << ", recoveredSeq = " << seq << ", requestSeq = " << expected;
      mismatch = true;
      continue;
    }
    TEV_INFO << "CMMRTPSessionBase::recoverPacketWithRSFEC recoveredSeq = " << seq
             << ", recoveredTS = " << packet->get_timestamp() << ", sourceID = " << session.SourceID;
    session.storeRecoveredPacket(seq, packet.release());
  }
  return mismatch;
}

// All missing media packets of the block from one decoding of the data and
// one of the lengths; true when a rebuilt packet carried an unexpected
// sequence number.
bool DecodeAndStore(CMMRTPSessionBase& session, RsBlock& b, rs_param_* model, int fecPayloadSize,
                    std::vector<unsigned char>& scratch) {
  // At least one byte each, so that no output pointer is null. The outputs
  // live in the session's scratch, which keeps its size from one decoding
  // to the next, and start zeroed as fresh buffers would.
  const std::size_t stride = static_cast<std::size_t>(std::max(fecPayloadSize, 1));
  const std::size_t need = stride * static_cast<std::size_t>(b.missingCount);
  if (scratch.size() < need) scratch.resize(need);
  std::fill(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(need), 0);
  std::array<std::array<unsigned char, kLengthBlockBytes>, kMaxBlocks> lengthOuts{};
  std::array<unsigned char*, kMaxBlocks> outPtrs{};
  std::array<unsigned char*, kMaxBlocks> lengthOutPtrs{};
  for (int t = 0; t < b.missingCount; ++t) {
    outPtrs[t] = scratch.data() + stride * static_cast<std::size_t>(t);
    lengthOutPtrs[t] = lengthOuts[t].data();
  }
  const long dataResult = CRsFec::Decode(model, b.blocks.data(), b.sizes.data(), b.used.data(), outPtrs.data(),
                                         b.missing.data(), b.missingCount);
  const long lengthResult = CRsFec::Decode(model, b.lengthBlocks.data(), kLengthBlockBytes, b.used.data(),
                                           lengthOutPtrs.data(), b.missing.data(), b.missingCount);
  // A refused decoding leaves its outputs unwritten: nothing is rebuilt.
  if (dataResult != 0 || lengthResult != 0) return false;
  return StoreRebuilt(session, b, outPtrs, fecPayloadSize, lengthOutPtrs);
}

}  // namespace

void CMMRTPSessionBase::recoverPacketWithRSFEC(CTevRtpPacket* fecPacket, int* pKeep) {
  *pKeep = 0;
  if (fecPacket == nullptr) {
    TEV_ERROR << "CMMRTPSessionBase::recoverPacketWithRSFEC invalid parameter: fecPacket = " << fecPacket;
    return;
  }
  const RsFecHeader h = HeaderOfParity(*fecPacket);
  if (!h.whole()) return;
  if (h.source_count() + h.parity_count() > kMaxBlocks) {
    TEV_WARNING << "CMMRTPSessionBase::recoverPacketWithRSFEC total number of packet and fec is over 256.";
    return;
  }
  RsBlock b;
  b.k = h.source_count();
  b.m = h.parity_count();
  b.base = h.sn_base();
  b.ownSeq = fecPacket->get_sequence_number();
  // Kept by value: the warning below comes after the stores have changed.
  const std::uint8_t fecIndex = h.index();
  b.fecBase = static_cast<unsigned short>(b.ownSeq - fecIndex);
  // Too few at hand even if every kept FEC number of the block (and this
  // packet) could serve: it waits, without a look at each position, so a
  // flood of packets waiting for one window costs little per arrival.
  const int present = store_.PresentMediaIn(b.base, b.k);
  if (present < b.k && present + store_.KeptFecIn(b.fecBase, b.m) + 1 < b.k) {
    noteFECWaiting(b.base, b.k, b.fecBase, b.m);
    *pKeep = 1;
    return;
  }
  CollectMediaPositions(*this, b);
  if (b.missingCount == 0) return;
  CollectParityPositions(*this, b, fecPacket);
  if (b.usedCount < b.k) {
    noteFECWaiting(b.base, b.k, b.fecBase, b.m);
    *pKeep = 1;
    return;
  }
  FillTables(*this, b, fecPacket, h);
  const int fecPayloadSize = static_cast<int>(ParityBytes(*fecPacket).size());
  // Every parity block used must have the given FEC packet's length: a shorter one would be
  // decoded as if zero-padded and corrupt every rebuilt packet.
  if (b.maxPacketLen > fecPayloadSize || b.maxFecPayloadLen != fecPayloadSize ||
      b.minFecPayloadLen != fecPayloadSize) {
    TEV_WARNING << "CMMRTPSessionBase::recoverPacketWithRSFEC fec payoad size is dubitable, fecPayloadSize = "
                << fecPayloadSize << ", maxPacketLen = " << b.maxPacketLen
                << ", maxFecPayloadLen = " << b.maxFecPayloadLen;
    return;
  }
  // Held for the call: the cache may let the model go meanwhile.
  const std::shared_ptr<rs_param_> lease = tevrtp::fec::AcquireRsModel(b.k, b.k + b.m);
  rs_param_* model = lease.get();
  if (model == nullptr) {
    TEV_ERROR << "CMMRTPSessionBase::recoverPacketWithRSFEC get rs model failed" << ", k = " << b.k
              << ", n = " << b.k + b.m;
    *pKeep = 1;
    return;
  }
  if (DecodeAndStore(*this, b, model, fecPayloadSize, rsDecodeScratch_)) {
    TEV_WARNING << "CMMRTPSessionBase::recoverPacketWithRSFEC recover seq number is differ with request"
                << ", fecSeq = " << b.ownSeq << ", fecIndex = " << fecIndex << ", fecBaseSeq = " << b.fecBase
                << ", fecNum = " << b.m << ", packetBaseSeq = " << b.base << ", packetNum = " << b.k;
  }
}
