// Reed-Solomon FEC generation: the m parity packets of a block of k media packets.
#include "session_base.h"

#include <cstdint>
#include <memory>

#include "boundary_guard.h"
#include "packet_bytes.h"
#include "rs_fec.h"
#include "rs_fec_header.h"
#include "rs_model_cache.h"
#include "rs_model_cache_internal.h"
#include "trace_line.h"

namespace {

using tevrtp::rtp::kRsLengthBlockSize;

constexpr int kMaxPacketSize = 0xFFFF;
constexpr int kRsHeaderBytes = static_cast<int>(tevrtp::rtp::kRsFecHeaderSize);
// What a parity packet holds in front of its parity block.
constexpr int kParityOffset = static_cast<int>(tevrtp::rtp::kFixedHeaderSize) + kRsHeaderBytes;

// What the pass over the block learns about the media packets.
struct MediaBlockScan {
  int largest = 0;           // largest packet size: the parity block's length
  unsigned short first = 0;  // serially earliest sequence number: the SN base
  unsigned short last = 0;   // serially latest sequence number
  unsigned int latest = 0;   // serially latest timestamp: the parity packets' own
};

MediaBlockScan ScanBlock(CTevRtpPacket* packets, int k) {
  MediaBlockScan b;
  for (int i = 0; i < k; ++i) {
    CTevRtpPacket& p = packets[i];
    const int size = p.get_packet_size();
    const unsigned short seq = p.get_sequence_number();
    const unsigned int ts = p.get_timestamp();
    if (i == 0) {
      b.largest = size;
      b.first = b.last = seq;
      b.latest = ts;
      continue;
    }
    if (size > b.largest) b.largest = size;
    if (CMMRTPSessionBase::compareSeq(seq, b.first) < 0) b.first = seq;
    if (CMMRTPSessionBase::compareSeq(seq, b.last) > 0) b.last = seq;
    if (CMMRTPSessionBase::compareTimestamp(ts, b.latest) > 0) b.latest = ts;
  }
  return b;
}

// The length recovery field restores the low 16 bits of a size only: a longer
// packet would be rebuilt with a wrong length (and no datagram carries one).
bool PacketSizesFit(CTevRtpPacket* media, int k) {
  for (int i = 0; i < k; ++i) {
    const int size = media[i].get_packet_size();
    if (size > kMaxPacketSize) {
      TEV_ERROR << "CMMRTPSessionBase::CreateRsFecPackets packet size is over 65535, index = " << i
                << ", packetSize = " << size;
      return false;
    }
  }
  return true;
}

// Every FEC packet must take its headers and a parity block as long as the
// largest media packet; all are checked before the first one is touched.
bool FecPacketsHaveRoom(CTevRtpPacket* fecs, int m, int largest) {
  for (int j = 0; j < m; ++j) {
    CTevRtpPacket& fec = fecs[j];
    if (fec.get_buffer() == nullptr || fec.get_buffer_size() - kParityOffset < largest) {
      TEV_ERROR << "CMMRTPSessionBase::CreateRsFecPackets fec packet buffer is too small, index = " << j
                << ", bufferSize = " << fec.get_buffer_size()
                << ", needSize = " << kParityOffset + largest;
      return false;
    }
  }
  return true;
}

// The per-call block tables, one entry per code position: positions
// 0 ... k-1 are the media packets, k ... k+m-1 the FEC packets.
struct RsTables {
  unsigned char* dataSource[CMMRTPSessionBase::kMaxRsBlocks];
  int dataSize[CMMRTPSessionBase::kMaxRsBlocks];
  unsigned char* dataParity[CMMRTPSessionBase::kMaxRsBlocks];
  unsigned char lengthBlock[CMMRTPSessionBase::kMaxRsBlocks][kRsLengthBlockSize];
  unsigned char* lengthSource[CMMRTPSessionBase::kMaxRsBlocks];
  unsigned char* lengthParity[CMMRTPSessionBase::kMaxRsBlocks];
};

void FillTables(CTevRtpPacket* media, int k, CTevRtpPacket* fecs, int m, RsTables* t) {
  for (int i = 0; i < k; ++i) {
    t->dataSource[i] = media[i].get_buffer();
    t->dataSize[i] = media[i].get_packet_size();
    tevrtp::rtp::StoreRsLengthBlock(t->lengthBlock[i], static_cast<std::uint32_t>(t->dataSize[i]));
    t->lengthSource[i] = t->lengthBlock[i];
  }
  for (int j = 0; j < m; ++j) {
    t->dataParity[j] = fecs[j].get_payload_ptr() + kRsHeaderBytes;
    tevrtp::rtp::StoreRsLengthBlock(t->lengthBlock[k + j], 0);
    t->lengthParity[j] = t->lengthBlock[k + j];
  }
}

}  // namespace

// Each parity packet: an RTP header, the RS FEC header (rs_fec_header.h)
// and parity block j of the whole media packets (RTP headers included), as
// long as the longest of them; its length recovery field carries parity j
// of the length code, which a receiver needs to cut a rebuilt packet from
// the zero padding.
int CMMRTPSessionBase::CreateRsFecPackets(CTevRtpPacket* pPacket, int packetNum, CTevRtpPacket* pFecPacket,
                                          int fecNum) {
  return tevrtp::GuardedCall("CMMRTPSessionBase::CreateRsFecPackets", -1, [&] {
    if (pPacket == nullptr || pFecPacket == nullptr) {
      TEV_ERROR << "CMMRTPSessionBase::CreateRsFecPackets invalid parameter: pPacket = " << pPacket
                << ", pFecPacket = " << pFecPacket;
      return -1;
    }
    if (fecNum < 0) {
      TEV_ERROR << "CMMRTPSessionBase::CreateRsFecPackets invalid parameter: fecNum = " << fecNum;
      return -1;
    }
    const int k = packetNum;
    const int m = fecNum;
    if (k > kMaxRsBlocks - m) {
      TEV_ERROR << "CMMRTPSessionBase::CreateRsFecPackets total number of packet and fec is over 256.";
      return -1;
    }
    if (!PacketSizesFit(pPacket, k)) return -1;
    const MediaBlockScan block = ScanBlock(pPacket, k);
    const int span = static_cast<unsigned short>(block.last - block.first) + 1;
    if (span != k) {
      TEV_ERROR << "CMMRTPSessionBase::CreateRsFecPackets packet seq numbers are discontinuous.";
      return -1;
    }
    if (!FecPacketsHaveRoom(pFecPacket, m, block.largest)) return -1;

    for (int j = 0; j < m; ++j) {
      CTevRtpPacket& fec = pFecPacket[j];
      fec.reset();
      fec.set_version(2);
      fec.set_payload_type(config_.rsFecPayloadType);
      fec.set_sync_source(SourceID);
      fec.set_timestamp(block.latest);
      fec.set_payload_size(block.largest + kRsHeaderBytes);
    }

    RsTables t;
    FillTables(pPacket, k, pFecPacket, m, &t);

    // Held for the call: the cache may let the model go meanwhile.
    const std::shared_ptr<rs_param_> lease = tevrtp::fec::AcquireRsModel(k, k + m);
    rs_param_* model = lease.get();
    if (model == nullptr) {
      TEV_ERROR << "CMMRTPSessionBase::CreateRsFecPackets get rs model failed"
                << ", k = " << k << ", n = " << k + m;
      return 1;
    }
    // The encoder only fails on arguments checked above.
    CRsFec::Encode(model, t.dataSource, t.dataSize, t.dataParity);
    CRsFec::Encode(model, t.lengthSource, static_cast<int>(kRsLengthBlockSize), t.lengthParity);

    for (int j = 0; j < m; ++j) {
      CTevRtpPacket& fec = pFecPacket[j];
      CreatedFECPacketNumber += 1;
      fec.set_sequence_number(FECSequenceNumber);
      FECSequenceNumber = static_cast<unsigned short>(FECSequenceNumber + 1);
      tevrtp::rtp::RsFecHeader header = tevrtp::rtp::RsFecHeader::At(tevrtp::PayloadArea(fec));
      header.set_sn_base(block.first);
      header.set_source_count(static_cast<std::uint8_t>(k));
      header.set_index(static_cast<std::uint8_t>(j));
      header.set_parity_count(static_cast<std::uint8_t>(m));
      // Sizes stay below 65536: the low two bytes are the whole parity.
      const std::uint32_t lengthParity = tevrtp::rtp::LoadRsLengthBlock(t.lengthBlock[k + j]);
      header.set_length_recovery(static_cast<std::uint16_t>(lengthParity));
    }
    return 0;
  });
}
