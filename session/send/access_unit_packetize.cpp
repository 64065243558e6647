// The access-unit packetizer over a session: the plan checked whole, then
// built through the session's own packetizers, the marker left on the last
// packet only.
#include <vector>

#include "access_unit_plan.h"
#include "boundary_guard.h"
#include "session_base.h"
#include "tev_rtp_access_unit.h"
#include "trace_line.h"

namespace {

using tevrtp::PacketizeKind;
using tevrtp::PacketizeStep;

bool PlanRefused(const std::vector<PacketizeStep>& plan, const char* operation, int nal_count, int mtu) {
  if (!plan.empty()) return false;
  TEV_ERROR << operation << " invalid parameter, nal_count = " << nal_count << ", mtu = " << mtu;
  return true;
}

// Every step checked against its packets before the first is built, as a
// packetizing call checks its own, so that a refusal anywhere changes
// nothing. The STAP-A and FU-A checks take the arrays of the step.
int CheckStep(CMMRTPSessionBase& s, const PacketizeStep& step, const int* nal_len, unsigned char* const* nal_buf,
              CTevRtpPacket* packet) {
  const int u = step.firstUnit;
  switch (step.kind) {
    case PacketizeKind::kSingle: return s.checkSingle(nal_len[u], nal_buf[u], packet);
    case PacketizeKind::kStapA:
      return s.checkStapa(step.unitCount, const_cast<int*>(nal_len + u), const_cast<unsigned char**>(nal_buf + u),
                          packet);
    case PacketizeKind::kFuA: {
      const int len = nal_len[u];
      const long long fragment = (static_cast<long long>(len) + step.packetCount - 1) / step.packetCount;
      return s.checkFua(len, nal_buf[u], step.packetCount, fragment, packet);
    }
  }
  return -1;
}

int BuildStep(CMMRTPSessionBase& s, unsigned int ts, const PacketizeStep& step, const int* nal_len,
              unsigned char* const* nal_buf, CTevRtpPacket* packet) {
  const int u = step.firstUnit;
  switch (step.kind) {
    case PacketizeKind::kSingle: return s.CreateSinglePacket(ts, nal_len[u], nal_buf[u], packet);
    case PacketizeKind::kStapA:
      return s.CreateStapaPacket(ts, step.unitCount, const_cast<int*>(nal_len + u),
                                 const_cast<unsigned char**>(nal_buf + u), packet);
    case PacketizeKind::kFuA: return s.CreateFuaPackets(ts, nal_len[u], nal_buf[u], step.packetCount, packet);
  }
  return -1;
}

bool BuffersPresent(int nal_count, unsigned char* const* nal_buf) {
  if (nal_buf == nullptr) return false;
  for (int i = 0; i < nal_count; ++i) {
    if (nal_buf[i] == nullptr) return false;
  }
  return true;
}

int Packetize(CMMRTPSessionBase& s, unsigned int ts, int nal_count, const int* nal_len, unsigned char* const* nal_buf,
              int mtu, CTevRtpPacket* packets, int capacity) {
  static const char kOperation[] = "TevRTPPacketizeAccessUnit";
  const std::vector<PacketizeStep> plan = tevrtp::PlanAccessUnit(nal_count, nal_len, mtu, s.config().codec);
  if (PlanRefused(plan, kOperation, nal_count, mtu)) return -1;
  const int needed = tevrtp::PlannedPackets(plan);
  if (packets == nullptr || capacity < needed || !BuffersPresent(nal_count, nal_buf)) {
    TEV_ERROR << kOperation << " invalid parameter, packets = " << packets << ", packet_capacity = " << capacity
              << ", needed = " << needed;
    return -1;
  }
  int at = 0;
  for (const PacketizeStep& step : plan) {
    if (CheckStep(s, step, nal_len, nal_buf, packets + at) != 0) return -1;
    at += step.packetCount;
  }
  at = 0;
  for (const PacketizeStep& step : plan) {
    // Checked above: a failure here is an allocation that ran out.
    if (BuildStep(s, ts, step, nal_len, nal_buf, packets + at) != 0) return -1;
    at += step.packetCount;
  }
  for (int i = 0; i < needed; ++i) packets[i].set_marker_flag(i + 1 == needed);
  return needed;
}

}  // namespace

int TevRTPAccessUnitPacketCount(int nal_count, const int* nal_len, int mtu) {
  return tevrtp::GuardedCall("TevRTPAccessUnitPacketCount", -1, [&] {
    const std::vector<PacketizeStep> plan = tevrtp::PlanAccessUnit(nal_count, nal_len, mtu);
    if (PlanRefused(plan, "TevRTPAccessUnitPacketCount", nal_count, mtu)) return -1;
    return tevrtp::PlannedPackets(plan);
  });
}

int TevRTPPacketizeAccessUnit(ITevRTPSession* session, unsigned int timestamp, int nal_count, const int* nal_len,
                              unsigned char* const* nal_buf, int mtu, CTevRtpPacket* packets, int packet_capacity) {
  if (session == nullptr) {
    TEV_ERROR << "TevRTPPacketizeAccessUnit invalid parameter, session = " << session;
    return -1;
  }
  return tevrtp::GuardedCall("TevRTPPacketizeAccessUnit", -1, [&] {
    // Every session handed out by the library's factories is this class.
    return Packetize(*static_cast<CMMRTPSessionBase*>(session), timestamp, nal_count, nal_len, nal_buf, mtu, packets,
                     packet_capacity);
  });
}
