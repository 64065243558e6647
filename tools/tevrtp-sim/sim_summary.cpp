// The figures of a finished run, from what was sent, what the channel did
// and what the receiver delivered.
#include "nal_match.h"
#include "sim_engine.h"

namespace tevrtp_sim {
namespace engine {

// A media packet the channel lost and no retransmission brought back in
// time: what is left for FEC.
bool Simulation::LostForGood(const SentPacket& p) const {
  return p.transit.lost && resent_in_time_.count(p.datagram.seq) == 0;
}

// A lost media packet counts as rebuilt when its bytes reached the sink:
// a single or aggregation packet when a unit was delivered under its
// sequence number, a fragment when its unit was delivered at least up to
// the fragment's end. A packet resent in time counts too.
int64_t Simulation::CountRebuilt() const {
  // By delivered sequence number, the longest first unit (an empty unit
  // still marks its packet delivered).
  const std::map<uint16_t, hostkit::SeqDelivery>& longest = receiver_.delivered();
  std::map<uint16_t, const hostkit::MediaPacketInfo*> by_seq;
  for (const hostkit::MediaPacketInfo& m : info_) by_seq[m.seq] = &m;
  int64_t rebuilt = 0;
  for (const SentPacket& p : sent_) {
    if (p.datagram.fec || p.rtx || !p.transit.lost) continue;
    auto m = by_seq.find(p.datagram.seq);
    if (m == by_seq.end()) continue;
    auto l = longest.find(m->second->unit_seq);
    if (l == longest.end()) continue;
    const bool fragment = m->second->kind == hostkit::PacketKind::kFuA;
    if (!fragment || l->second.first_length >= m->second->covers) rebuilt += 1;
  }
  return rebuilt;
}

std::vector<hostkit::BlockLosses> Simulation::BlockFates() const {
  std::vector<hostkit::BlockLosses> blocks;
  for (const SentPacket& p : sent_) {
    if (p.rtx) continue;
    const int lost = p.datagram.fec ? (p.transit.lost ? 1 : 0) : (LostForGood(p) ? 1 : 0);
    if (p.datagram.block < 0) {
      // Unprotected: a block of one media packet and no FEC.
      blocks.push_back(hostkit::BlockLosses{1, 0, lost, 0});
      continue;
    }
    const size_t b = static_cast<size_t>(p.datagram.block);
    if (blocks.size() <= b) blocks.resize(b + 1);
    hostkit::BlockLosses& bl = blocks[b];
    (p.datagram.fec ? bl.fec : bl.media) += 1;
    (p.datagram.fec ? bl.fec_lost : bl.media_lost) += lost;
  }
  return blocks;
}

std::vector<hostkit::MediaFate> Simulation::MediaFates(const std::vector<hostkit::BlockLosses>& blocks) const {
  std::map<uint16_t, const hostkit::MediaPacketInfo*> by_seq;
  for (const hostkit::MediaPacketInfo& m : info_) by_seq[m.seq] = &m;
  std::vector<hostkit::MediaFate> fates;
  for (const SentPacket& p : sent_) {
    if (p.datagram.fec || p.rtx) continue;
    // A packet resent in time is there like a rebuilt one: a fragment behind
    // a gap in its unit still never reaches the sink.
    hostkit::MediaFate f;
    f.lost = p.transit.lost;
    f.rebuildable = resent_in_time_.count(p.datagram.seq) != 0 ||
                    (p.datagram.block >= 0 &&
                     hostkit::BlockRebuildable(config_.fec, blocks[static_cast<size_t>(p.datagram.block)]));
    auto m = by_seq.find(p.datagram.seq);
    if (m != by_seq.end()) {
      f.fragment = m->second->kind == hostkit::PacketKind::kFuA;
      f.unit = m->second->unit_seq;
    }
    fates.push_back(f);
  }
  return fates;
}

hostkit::RetransmissionFigures Simulation::Retransmission() const {
  hostkit::RetransmissionFigures x;
  if (!config_.nack) return x;
  int64_t recovered = 0;
  for (const SentPacket& p : sent_) {
    if (!p.rtx && !p.datagram.fec && p.transit.lost && resent_in_time_.count(p.datagram.seq) != 0) recovered += 1;
  }
  const tev_repair_receiver_counters_t rx = hostkit::CountersOf(*repair_receiver_);
  x.nacks_sent = rx.nacks_sent;
  x.requested = rx.requested;
  x.resent = hostkit::CountersOf(*repair_sender_).resent;
  x.resent_bytes = hostkit::CountersOf(*repair_sender_).resent_bytes;
  x.recovered = recovered;
  x.too_late = resent_too_late_;
  return x;
}

void Simulation::Summarize(SimResult& result) {
  hostkit::RunReport& r = result.report;
  const hostkit::SenderTotals& t = media_sender_->totals();
  r.program = "tevrtp-sim";
  r.input = stream_.path;
  r.fec = hostkit::DescribeFec(config_.fec, EffectiveSpan(config_));
  r.channel = DescribeChannel(config_);
  r.media_sent = t.media_packets;
  r.fec_sent = t.fec_packets;
  r.media_bytes = t.media_bytes;
  r.fec_bytes = t.fec_bytes;
  int64_t media_lost = 0, fec_lost = 0;
  for (const SentPacket& p : sent_) {
    if (p.transit.lost && !p.rtx) (p.datagram.fec ? fec_lost : media_lost) += 1;
  }
  r.media_lost = media_lost;
  r.fec_lost = fec_lost;
  r.media_received = receiver_.media_received();
  const int64_t rebuilt = CountRebuilt();
  r.rebuilt = rebuilt;
  r.residual = media_lost - rebuilt;
  const std::vector<hostkit::BlockLosses> blocks = BlockFates();
  result.blocks = media_sender_->blocks();
  r.bound_packets = hostkit::BoundResidual(config_.fec, blocks);
  r.bound = hostkit::SinkBoundResidual(MediaFates(blocks));
  const hostkit::MatchResult m = hostkit::MatchNalUnits(stream_.nals, stream_.units, receiver_.frames(), stream_.codec);
  hostkit::AddMatchFigures(m, stream_.nals.size(), r);
  r.late_units = receiver_.late_units();
  r.rtcp = reader_->figures();
  r.rtcp.reports_sent = rtcp_sent_;
  r.rtcp.form = "documented";  // both ends are tevrtp
  if (!r.rtcp.reports_received.has_value()) r.rtcp.reports_received = 0;
  r.rtx = Retransmission();
  if (config_.fec.adaptive) {
    r.fec_choices = hostkit::FecChoices(*repair_sender_);
    r.fec_choices_dropped = hostkit::FecChoicesDropped(*repair_sender_, r.fec_choices.size());
  }
  result.output = receiver_.AnnexB();
}

}  // namespace engine
}  // namespace tevrtp_sim
