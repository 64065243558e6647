#include "media_sender.h"

#include <algorithm>

#include "packet_array.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"

namespace hostkit {
namespace {

Bytes PacketBytes(CTevRtpPacket& p) {
  const int size = std::min(p.get_packet_size(), p.get_buffer_size());
  const unsigned char* b = p.get_buffer();
  return size > 0 ? Bytes(b, b + size) : Bytes();
}

size_t PacketCount(const std::vector<PlannedPacket>& plan) {
  size_t n = 0;
  for (const PlannedPacket& p : plan) n += p.kind == PacketKind::kFuA ? static_cast<size_t>(p.fragments) : 1;
  return n;
}

}  // namespace

int PacketBufferSize(size_t mtu) { return std::max(1248, static_cast<int>(mtu) + 64); }

MediaSender::MediaSender(ITevRTPSession* session, size_t mtu, const FecScheme& fec)
    : session_(session), mtu_(mtu), fec_(fec) {}

template <class Packets>
bool MediaSender::Packetize(std::vector<Bytes>& nals, const AccessUnit& au, uint32_t ts,
                            const std::vector<PlannedPacket>& plan, Packets& packets,
                            std::vector<MediaPacketInfo>* info, std::string& error) {
  size_t slot = 0;
  for (const PlannedPacket& p : plan) {
    const size_t first_nal = au.first + p.nals.front();
    Bytes& nal = nals[first_nal];
    int rc = 0;
    const size_t used = p.kind == PacketKind::kFuA ? static_cast<size_t>(p.fragments) : 1;
    if (p.kind == PacketKind::kSingle) {
      rc = session_->CreateSinglePacket(ts, static_cast<int>(nal.size()), nal.data(), &packets[slot]);
    } else if (p.kind == PacketKind::kStapA) {
      std::vector<int> lens;
      std::vector<unsigned char*> bufs;
      for (size_t i : p.nals) {
        lens.push_back(static_cast<int>(nals[au.first + i].size()));
        bufs.push_back(nals[au.first + i].data());
      }
      rc = session_->CreateStapaPacket(ts, static_cast<int>(lens.size()), lens.data(), bufs.data(),
                                       &packets[slot]);
    } else {
      rc = session_->CreateFuaPackets(ts, static_cast<int>(nal.size()), nal.data(), p.fragments,
                                      &packets[slot]);
    }
    if (rc != 0) {
      error = "the session refused to packetize NAL unit " + std::to_string(first_nal) +
              " (result " + std::to_string(rc) + ")";
      return false;
    }
    if (info != nullptr) {
      const size_t fragment = (nal.size() + used - 1) / used;
      for (size_t k = 0; k < used; ++k) {
        MediaPacketInfo m;
        m.seq = packets[slot + k].get_sequence_number();
        m.kind = p.kind;
        m.unit_seq = packets[slot].get_sequence_number();
        m.nal = first_nal;
        m.nal_count = p.nals.size();
        m.covers = std::min(nal.size(), fragment * (k + 1));
        info->push_back(m);
      }
    }
    slot += used;
  }
  return true;
}

template <class Packets>
bool MediaSender::Protect(Packets& packets, int first, int count, std::vector<Datagram>& out,
                          std::string& error) {
  const int block = totals_.blocks++;
  for (int i = first; i < first + count; ++i) {
    Datagram d;
    d.bytes = PacketBytes(packets[static_cast<size_t>(i)]);
    d.seq = packets[static_cast<size_t>(i)].get_sequence_number();
    d.block = block;
    totals_.media_packets += 1;
    totals_.media_bytes += static_cast<int64_t>(d.bytes.size());
    out.push_back(std::move(d));
  }
  const int size = PacketBufferSize(mtu_);
  int rc = 0;
  std::vector<Bytes> fec_bytes;
  if (fec_.kind == FecScheme::Kind::kXor) {
    PacketArray<CRTPFECPacket> fec(1, size);
    const unsigned int mask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
    rc = session_->CreateXorFecPackets(&packets[static_cast<size_t>(first)], count, mask, fec.data());
    if (rc == 0) fec_bytes.push_back(PacketBytes(fec[0]));
  } else if (fec_.kind == FecScheme::Kind::kRs) {
    PacketArray<CRTPRSPacket> fec(static_cast<size_t>(fec_.m), size);
    rc = session_->CreateRsFecPackets(&packets[static_cast<size_t>(first)], count, fec.data(), fec_.m);
    for (size_t j = 0; rc == 0 && j < fec.size(); ++j) fec_bytes.push_back(PacketBytes(fec[j]));
  }
  if (rc != 0) {
    error = "the session refused to build FEC packets for a block of " + std::to_string(count) +
            " (result " + std::to_string(rc) + ")";
    return false;
  }
  for (Bytes& b : fec_bytes) {
    Datagram d;
    d.fec = true;
    d.seq = b.size() >= 4 ? static_cast<uint16_t>(b[2] << 8 | b[3]) : 0;
    d.block = block;
    d.bytes = std::move(b);
    totals_.fec_packets += 1;
    totals_.fec_bytes += static_cast<int64_t>(d.bytes.size());
    out.push_back(std::move(d));
  }
  return true;
}

bool MediaSender::SendAccessUnit(std::vector<Bytes>& nals, const AccessUnit& au, uint32_t ts,
                                 std::vector<Datagram>& out, std::vector<MediaPacketInfo>* info,
                                 std::string& error) {
  std::vector<size_t> sizes;
  for (size_t i = au.first; i < au.first + au.count; ++i) sizes.push_back(nals[i].size());
  const std::vector<PlannedPacket> plan = PlanAccessUnit(sizes, mtu_);
  PacketArray<CTevRtpPacket> packets(PacketCount(plan), PacketBufferSize(mtu_));
  if (!Packetize(nals, au, ts, plan, packets, info, error)) return false;
  const int count = static_cast<int>(packets.size());
  // RFC 6184 5.1: the marker goes on the access unit's last packet only (the
  // session marks every packet it stamps). Set before FEC is computed, so
  // that parity covers the bits that are sent.
  for (int i = 0; i < count; ++i) packets[static_cast<size_t>(i)].set_marker_flag(i == count - 1);
  if (fec_.kind == FecScheme::Kind::kNone) {
    for (int i = 0; i < count; ++i) {
      Datagram d;
      d.bytes = PacketBytes(packets[static_cast<size_t>(i)]);
      d.seq = packets[static_cast<size_t>(i)].get_sequence_number();
      totals_.media_packets += 1;
      totals_.media_bytes += static_cast<int64_t>(d.bytes.size());
      out.push_back(std::move(d));
    }
    return true;
  }
  for (const FecBlock& b : SplitIntoBlocks(fec_, count)) {
    if (!Protect(packets, b.first, b.count, out, error)) return false;
  }
  return true;
}

}  // namespace hostkit
