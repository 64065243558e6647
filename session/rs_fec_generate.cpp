#include "mmrtp_session_base.h"

#include <cstdint>
#include <memory>

#include "boundary_guard.h"
#include "rs_fec.h"
#include "rs_model_cache.h"
#include "rs_model_cache_internal.h"
#include "rtp_rs_packet.h"
#include "trace_line.h"

namespace {

constexpr int kLengthBlockSize = 4;
constexpr int kMaxPacketSize = 0xFFFF;

// What the pass over the block learns about the media packets.
struct RsBlock {
  int largest = 0;           // S: largest packet size
  unsigned short first = 0;  // B: serially earliest sequence number
  unsigned short last = 0;   // E: serially latest sequence number
  unsigned int latest = 0;   // T: serially latest timestamp
};

RsBlock ScanBlock(CTevRtpPacket* packets, int k) {
  RsBlock b;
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

// The packet size as the length code's source vector: bits 7-0, 15-8,
// 23-16, 31-24.
void StoreLengthBlock(unsigned char* block, int size) {
  const unsigned int v = static_cast<unsigned int>(size);
  for (int i = 0; i < kLengthBlockSize; ++i) block[i] = static_cast<unsigned char>(v >> (8 * i));
}

// rs_recover_length restores the low 16 bits of a size only: a longer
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

// Every FEC packet must take 20 + S bytes; all are checked before the
// first one is touched.
bool FecPacketsHaveRoom(CTevRtpPacket* fecs, int m, int largest) {
  for (int j = 0; j < m; ++j) {
    CTevRtpPacket& fec = fecs[j];
    if (fec.get_buffer() == nullptr || fec.get_buffer_size() - CMMRTPSessionBase::kRsFecHeaderSize < largest) {
      TEV_ERROR << "CMMRTPSessionBase::CreateRsFecPackets fec packet buffer is too small, index = " << j
                << ", bufferSize = " << fec.get_buffer_size()
                << ", needSize = " << CMMRTPSessionBase::kRsFecHeaderSize + largest;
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
  unsigned char lengthBlock[CMMRTPSessionBase::kMaxRsBlocks][kLengthBlockSize];
  unsigned char* lengthSource[CMMRTPSessionBase::kMaxRsBlocks];
  unsigned char* lengthParity[CMMRTPSessionBase::kMaxRsBlocks];
};

void FillTables(CTevRtpPacket* media, int k, CTevRtpPacket* fecs, int m, RsTables* t) {
  for (int i = 0; i < k; ++i) {
    t->dataSource[i] = media[i].get_buffer();
    t->dataSize[i] = media[i].get_packet_size();
    StoreLengthBlock(t->lengthBlock[i], t->dataSize[i]);
    t->lengthSource[i] = t->lengthBlock[i];
  }
  for (int j = 0; j < m; ++j) {
    t->dataParity[j] = fecs[j].get_payload_ptr() + CMMRTPSessionBase::kRsHeaderSize;
    StoreLengthBlock(t->lengthBlock[k + j], 0);
    t->lengthParity[j] = t->lengthBlock[k + j];
  }
}

}  // namespace

/*
 * Reed-Solomon FEC packet: an RTP header (payload type 111), the RS header,
 * then the parity of the whole media packets (RTP headers included) for
 * this packet's position in the block, as long as the longest of them:
 *  0                   1                   2                   3
 *  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |    rs_sequence_number_base    |       rs_recover_length       |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |   rs_index    |   rs_count    | rs_mask (= k) |   reserved    |
 * +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
 * |                 parity of the k media packets ...             |
 * rs_recover_length carries the low two bytes of the parity of the media
 * packet sizes, which a receiver needs to cut a rebuilt packet from the
 * zero padding.
 */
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
    const RsBlock block = ScanBlock(pPacket, k);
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
      fec.set_payload_type(kRsFecPayloadType);
      fec.set_sync_source(SourceID);
      fec.set_timestamp(block.latest);
      fec.set_payload_size(block.largest + kRsHeaderSize);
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
    CRsFec::Encode(model, t.lengthSource, kLengthBlockSize, t.lengthParity);

    for (int j = 0; j < m; ++j) {
      CTevRtpPacket& fec = pFecPacket[j];
      CreatedFECPacketNumber += 1;
      fec.set_sequence_number(FECSequenceNumber);
      FECSequenceNumber = static_cast<unsigned short>(FECSequenceNumber + 1);
      CRTPRSPacket::set_rs_sequence_number_base(fec, block.first);
      CRTPRSPacket::set_rs_mask(fec, static_cast<unsigned char>(k));
      CRTPRSPacket::set_rs_index(fec, static_cast<unsigned char>(j));
      CRTPRSPacket::set_rs_count(fec, static_cast<unsigned char>(m));
      const unsigned char* parity = t.lengthBlock[k + j];
      CRTPRSPacket::set_rs_recover_length(fec, static_cast<unsigned short>(parity[0] | (parity[1] << 8)));
    }
    return 0;
  });
}
