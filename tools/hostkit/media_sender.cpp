#include "media_sender.h"

#include <algorithm>

#include "packet_array.h"
#include "rtp_fec_packet.h"
#include "rtp_rs_packet.h"

namespace hostkit {
namespace {

// The reported size is capped at the buffer size so the copy cannot run past the buffer; a zero or
// negative size gives empty bytes.
Bytes PacketBytes(CTevRtpPacket& p) {
  const int size = std::min(p.get_packet_size(), p.get_buffer_size());
  const unsigned char* b = p.get_buffer();
  return size > 0 ? Bytes(b, b + size) : Bytes();
}

}  // namespace

// An MTU of 1200 gives 1264, enough for the 1232 bytes of an RS packet; an MTU of 1000 gives 1064,
// so the floor of 1248 applies.
int PacketBufferSize(size_t mtu) { return std::max(1248, static_cast<int>(mtu) + 64); }

MediaSender::MediaSender(ITevRTPSession* session, size_t mtu, const FecScheme& fec, VideoCodec codec)
    : session_(session), mtu_(mtu), codec_(codec), fec_(fec), next_fec_(fec) {}

void MediaSender::SetSpan(const SpanRule& rule, int64_t interval_us) {
  span_ = rule;
  // Opening a block copies next_max_frames_ over span_.max_frames, so the limit is stored here
  // too; otherwise the next block would fall back to the earlier value.
  next_max_frames_ = rule.max_frames;
  interval_us_ = interval_us;
}

// fec_ and span_ stay untouched because CloseBlock still takes the open block's parity count from
// fec_. A frame limit below 1 is raised to 1.
void MediaSender::SetNextBlock(const FecScheme& fec, int max_frames) {
  next_fec_ = fec;
  next_max_frames_ = max_frames < 1 ? 1 : max_frames;
}

template <class Packets>
bool MediaSender::Packetize(std::vector<Bytes>& nals, const AccessUnit& au, uint32_t ts,
                            const std::vector<PlannedPacket>& plan, Packets& packets,
                            std::vector<MediaPacketInfo>* info, std::string& error) {
  size_t slot = 0;
  for (const PlannedPacket& p : plan) {
    // The plan numbers units from the start of the access unit, so au.first turns them into stream
    // indexes. Each planned packet must name at least one unit.
    const size_t first_nal = au.first + p.nals.front();
    Bytes& nal = nals[first_nal];
    int rc = 0;
    // A FU-A entry fills p.fragments consecutive slots, the other kinds one. The caller sizes
    // packets by PlannedPacketCount so that slot stays in range.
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
      // Rounded up, so the last fragment may be shorter: 2501 bytes in 3 fragments gives 834, and
      // covers becomes 834, 1668 and then 2501, capped by the unit's size.
      const size_t fragment = (nal.size() + used - 1) / used;
      for (size_t k = 0; k < used; ++k) {
        MediaPacketInfo m;
        m.seq = packets[slot + k].get_sequence_number();
        m.kind = p.kind;
        // Taken from the first slot for all fragments, which ties them to one unit.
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

void MediaSender::AddMedia(CTevRtpPacket& packet, std::vector<Datagram>& out) {
  Datagram d;
  d.bytes = PacketBytes(packet);
  d.seq = packet.get_sequence_number();
  d.ts = packet.get_timestamp();
  d.block = open_block_;
  totals_.media_packets += 1;
  totals_.media_bytes += static_cast<int64_t>(d.bytes.size());
  // The copy for FEC has to be taken before d is moved into out.
  if (open_block_ >= 0) open_.push_back(d.bytes);
  out.push_back(std::move(d));
}

bool MediaSender::BuildFec(int parity, std::vector<Bytes>& fec_bytes) {
  // The block's packets come back from their wire copies: the session
  // codes whole packets, and these are the bytes that were sent.
  PacketArray<CTevRtpPacket> packets(open_);
  const int count = static_cast<int>(packets.size());
  const int size = PacketBufferSize(mtu_);
  if (fec_.kind == FecScheme::Kind::kXor) {
    PacketArray<CRTPFECPacket> fec(1, size);
    // Sets one bit per packet, so 5 packets give 0x1F. Shifting a 32-bit value by 32 or more is
    // undefined, hence the separate case for a full mask.
    const unsigned int mask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
    if (session_->CreateXorFecPackets(packets.data(), count, mask, fec.data()) != 0) return false;
    fec_bytes.push_back(PacketBytes(fec[0]));
    return true;
  }
  PacketArray<CRTPRSPacket> fec(static_cast<size_t>(parity), size);
  if (session_->CreateRsFecPackets(packets.data(), count, fec.data(), parity) != 0) return false;
  for (size_t j = 0; j < fec.size(); ++j) fec_bytes.push_back(PacketBytes(fec[j]));
  return true;
}

// Succeeds without effect when no block is open. If the session refuses, it returns before out or
// the block state changes, so the block stays open.
bool MediaSender::CloseBlock(std::vector<Datagram>& out, std::string& error) {
  if (open_block_ < 0) return true;
  const int count = static_cast<int>(open_.size());
  const int parity = ParityCount(fec_, count);
  std::vector<Bytes> fec_bytes;
  if (count > 0 && !BuildFec(parity, fec_bytes)) {
    error = "the session refused to build FEC packets for a block of " + std::to_string(count);
    return false;
  }
  for (Bytes& b : fec_bytes) {
    Datagram d;
    d.fec = true;
    // Bytes 2 and 3 of the RTP header hold the sequence number in network order: 0x12, 0x34 reads
    // as 0x1234. It is read before b is moved away below.
    d.seq = b.size() >= 4 ? static_cast<uint16_t>(b[2] << 8 | b[3]) : 0;
    d.block = open_block_;
    d.bytes = std::move(b);
    totals_.fec_packets += 1;
    totals_.fec_bytes += static_cast<int64_t>(d.bytes.size());
    out.push_back(std::move(d));
  }
  // Records the number of FEC packets built, which for XOR is one whatever parity says.
  records_.push_back(BlockRecord{count, static_cast<int>(fec_bytes.size()), open_frames_, fec_});
  open_.clear();
  open_block_ = -1;
  open_frames_ = 0;
  return true;
}

bool MediaSender::Flush(std::vector<Datagram>& out, std::string& error) { return CloseBlock(out, error); }

bool MediaSender::SendAccessUnit(std::vector<Bytes>& nals, const AccessUnit& au, uint32_t ts,
                                 std::vector<Datagram>& out, std::vector<MediaPacketInfo>* info,
                                 std::string& error, int64_t send_us) {
  std::vector<size_t> sizes;
  for (size_t i = au.first; i < au.first + au.count; ++i) sizes.push_back(nals[i].size());
  const std::vector<PlannedPacket> plan = PlanAccessUnit(sizes, mtu_, codec_);
  PacketArray<CTevRtpPacket> packets(PlannedPacketCount(plan), PacketBufferSize(mtu_));
  if (!Packetize(nals, au, ts, plan, packets, info, error)) return false;
  const int count = static_cast<int>(packets.size());
  // RFC 6184 5.1: the marker goes on the access unit's last packet only (the
  // session marks every packet it stamps). Set before FEC is computed, so
  // that parity covers the bits that are sent.
  for (int i = 0; i < count; ++i) packets[static_cast<size_t>(i)].set_marker_flag(i == count - 1);
  if (open_block_ >= 0) open_frames_ += 1;
  for (int i = 0; i < count; ++i) {
    if (open_block_ < 0 && next_fec_.kind != FecScheme::Kind::kNone) {
      fec_ = next_fec_;
      span_.max_frames = next_max_frames_;
      open_block_ = totals_.blocks++;
      open_frames_ = 1;
      open_first_us_ = send_us;
    }
    AddMedia(packets[static_cast<size_t>(i)], out);
    if (open_block_ >= 0 && static_cast<int>(open_.size()) >= fec_.k && !CloseBlock(out, error)) return false;
  }
  if (open_block_ >= 0 && !NextFrameMayJoin(span_, open_frames_, open_first_us_, send_us + interval_us_)) {
    return CloseBlock(out, error);
  }
  return true;
}

}  // namespace hostkit
