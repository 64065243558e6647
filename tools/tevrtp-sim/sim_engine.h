// The simulation's moving parts, shared by the event loop (simulation.cpp)
// and the summary of a finished run (sim_summary.cpp).
#ifndef TEVRTP_SIM_SIM_ENGINE_H
#define TEVRTP_SIM_SIM_ENGINE_H

#include <cstdint>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "media_receiver.h"
#include "media_sender.h"
#include "picture_order.h"
#include "residual_bound.h"
#include "repair_host.h"
#include "rtcp_exchange.h"
#include "simulation.h"
#include "tev_rtcp_stack.h"
#include "tev_rtp_session.h"

namespace tevrtp_sim {
namespace engine {

// One record per packet put on the forward channel, lost ones included. Records are appended and
// stay in place, so a kArrival event can name its packet by index in sent_.
struct SentPacket {
  hostkit::Datagram datagram;
  int64_t send_us = 0;
  hostkit::Transit transit;
  bool rtx = false;       // an RTX packet; original is the media packet it resends
  uint16_t original = 0;
};

// The numbers break ties at equal times, lower first. An arrival at exactly its frame's deadline
// (0 against 1) is handled before the frame is closed and still counts, so renumbering changes
// results.
enum class EventKind { kArrival = 0, kDeadline = 1, kRtcpTick = 2, kRtcpArrival = 3, kSendFrame = 4, kNackTick = 5 };

struct Event {
  int64_t time_us;
  EventKind kind;
  uint64_t order;  // keeps equal times in the order they were scheduled
  // Which list it points into depends on kind: sent_ for kArrival, the frames for kDeadline and
  // kSendFrame, rtcp_in_flight_ for kRtcpArrival. Ticks pass 0.
  size_t index;    // packet, frame or RTCP packet
  // Used through std::greater, which turns the priority queue round so that its top is the
  // earliest event.
  bool operator>(const Event& o) const {
    if (time_us != o.time_us) return time_us > o.time_us;
    if (kind != o.kind) return kind > o.kind;
    return order > o.order;
  }
};

struct SessionDeleter {
  void operator()(ITevRTPSession* s) const { DestroyTevRTPSession(s); }
};
struct StackDeleter {
  void operator()(ITevRTCPStack* s) const { DestroyTevRTCPStack(s); }
};

int64_t FrameSendUs(size_t index, double fps);

class Simulation {
 public:
  Simulation(const SimConfig& config, hostkit::InputStream& stream);
  bool Run(SimResult& result, std::string& error);

 private:
  bool Open(std::string& error);
  bool SendFrame(size_t i, int64_t now_us);
  void Transmit(std::vector<hostkit::Datagram>& datagrams, int64_t send_us, bool rtx);
  void Schedule(EventKind kind, int64_t time_us, size_t index) {
    queue_.push(Event{time_us, kind, next_order_++, index});
  }
  void Drain();
  void Dispatch(const Event& e);
  void Arrive(size_t index, int64_t now_us);
  bool OpenRepair(std::string& error);
  void SendRtcp(const hostkit::Bytes& packet, int64_t now_us);
  void SendReceiverReport(int64_t now_us);
  void PollNacks(int64_t now_us);
  void ReadRtcp(size_t index, int64_t now_us);
  int64_t ReceiverDeadlineMs(uint32_t ts) const;

  // sim_summary.cpp
  void Summarize(SimResult& result);
  bool LostForGood(const SentPacket& p) const;
  int64_t CountRebuilt() const;
  std::vector<hostkit::BlockLosses> BlockFates() const;
  std::vector<hostkit::MediaFate> MediaFates(const std::vector<hostkit::BlockLosses>& blocks) const;
  hostkit::RetransmissionFigures Retransmission() const;

  const SimConfig& config_;
  hostkit::InputStream& stream_;
  std::unique_ptr<ITevRTPSession, SessionDeleter> sender_;
  std::unique_ptr<ITevRTCPStack, StackDeleter> rtcp_;
  hostkit::MediaReceiver receiver_;
  std::unique_ptr<hostkit::MediaSender> media_sender_;
  std::unique_ptr<hostkit::SenderReportReader> reader_;  // the reports' figures, for the report
  hostkit::RepairSender repair_sender_;      // the sender's half of the repair loop
  hostkit::RepairReceiver repair_receiver_;  // the receiver's
  hostkit::Channel forward_;
  hostkit::Channel reverse_;
  hostkit::PictureOrder order_;
  std::vector<SentPacket> sent_;
  std::vector<hostkit::MediaPacketInfo> info_;
  // Filled by SendFrame in frame order, so position i is frame i when its deadline event looks it
  // up.
  std::vector<uint32_t> frame_ts_;
  std::map<uint16_t, int64_t> deadline_us_;  // media sequence number -> its frame's deadline
  std::set<uint16_t> resent_in_time_;
  int64_t resent_too_late_ = 0;
  std::vector<hostkit::Bytes> rtcp_in_flight_;
  int64_t rtcp_sent_ = 0;
  // Last frame's send time plus the latency. Periodic ticks stop here, which lets the queue run
  // empty.
  int64_t end_us_ = 0;
  // Any text here stops Drain and makes Run fail.
  std::string error_;
  std::priority_queue<Event, std::vector<Event>, std::greater<Event>> queue_;
  uint64_t next_order_ = 0;
};

}  // namespace engine
}  // namespace tevrtp_sim

#endif  // TEVRTP_SIM_SIM_ENGINE_H
