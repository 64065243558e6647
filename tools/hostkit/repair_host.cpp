#include "repair_host.h"

#include <algorithm>
#include <cstring>

#include "wire_bytes.h"

namespace hostkit {
namespace {

constexpr size_t kMaxDatagram = 65536;

FecChoice ChoiceOf(const tev_fec_plan_t& p) {
  return FecChoice{p.chosen_at_us / 1000, p.k, p.m, p.span_frames, p.loss_ppm / 1e6, p.burst_milli / 1e3};
}

}  // namespace

RepairSender MakeRepairSender(const tev_repair_sender_config_t& config) {
  ITevRepairSender* s = nullptr;
  CreateTevRepairSender(&config, &s);
  return RepairSender(s);
}

RepairReceiver MakeRepairReceiver(const tev_repair_receiver_config_t& config) {
  ITevRepairReceiver* r = nullptr;
  CreateTevRepairReceiver(&config, &r);
  return RepairReceiver(r);
}

tev_repair_sender_config_t RepairSenderConfig() {
  tev_repair_sender_config_t c{};
  c.size = sizeof(c);
  return c;
}

tev_repair_receiver_config_t RepairReceiverConfig(const std::string& cname) {
  tev_repair_receiver_config_t c{};
  c.size = sizeof(c);
  c.cname_length = static_cast<uint32_t>(std::min(cname.size(), sizeof(c.cname)));
  std::memcpy(c.cname, cname.data(), c.cname_length);
  return c;
}

void NoteSent(ITevRepairSender& sender, const std::vector<Datagram>& sent, int64_t now_us) {
  for (const Datagram& d : sent) {
    if (d.bytes.size() <= kMaxDatagram) sender.OnSentPacket(d.bytes.data(), static_cast<int>(d.bytes.size()), now_us);
  }
}

std::vector<Datagram> TakeResends(ITevRepairSender& sender, int64_t now_us) {
  std::vector<Datagram> out;
  for (;;) {
    Datagram d;
    d.bytes.resize(kMaxDatagram);
    int len = static_cast<int>(d.bytes.size());
    if (sender.PollRetransmission(now_us, d.bytes.data(), &len) != 1 || len < 12) return out;
    d.bytes.resize(static_cast<size_t>(len));
    d.seq = Read16(d.bytes.data() + 2);
    d.ts = Read32(d.bytes.data() + 4);
    out.push_back(std::move(d));
  }
}

std::vector<Bytes> TakeRtcp(ITevRepairReceiver& receiver, int64_t now_us) {
  std::vector<Bytes> out;
  for (;;) {
    Bytes b(TEV_REPAIR_RTCP_CAPACITY);
    int len = static_cast<int>(b.size());
    if (receiver.PollRtcp(now_us, b.data(), &len) != 1) return out;
    b.resize(static_cast<size_t>(len));
    out.push_back(std::move(b));
  }
}

Bytes TakeReport(ITevRepairReceiver& receiver, int64_t now_us) {
  Bytes b(TEV_REPAIR_RTCP_CAPACITY);
  int len = static_cast<int>(b.size());
  if (receiver.BuildReport(now_us, b.data(), &len) != 1) return Bytes();
  b.resize(static_cast<size_t>(len));
  return b;
}

bool Unwrap(ITevRepairReceiver& receiver, const uint8_t* data, size_t len, int64_t now_us, Bytes& original) {
  if (data == nullptr || len > kMaxDatagram) return false;
  original.resize(len);
  int out_len = static_cast<int>(original.size());
  if (receiver.OnReceivedPacket(data, static_cast<int>(len), now_us, original.data(), &out_len) != 1) return false;
  original.resize(static_cast<size_t>(out_len));
  return true;
}

void ApplyFecPlan(ITevRepairSender& sender, MediaSender& media) {
  tev_fec_plan_t p{};
  p.size = sizeof(p);
  if (sender.GetFecPlan(&p) != 0) return;
  const FecScheme fec = p.m == 0 ? FecScheme{} : FecScheme{FecScheme::Kind::kRs, p.k, p.m, true};
  media.SetNextBlock(fec, p.span_frames);
}

std::vector<FecChoice> FecChoices(ITevRepairSender& sender) {
  std::vector<FecChoice> out;
  tev_fec_plan_t p{};
  p.size = sizeof(p);
  for (int i = 0; sender.GetFecChoice(i, &p) == 0; ++i) out.push_back(ChoiceOf(p));
  return out;
}

int64_t FecChoicesDropped(ITevRepairSender& sender, size_t kept) {
  return std::max<int64_t>(0, CountersOf(sender).fec_choices - static_cast<int64_t>(kept));
}

tev_repair_sender_counters_t CountersOf(ITevRepairSender& sender) {
  tev_repair_sender_counters_t c{};
  c.size = sizeof(c);
  sender.GetCounters(&c);
  return c;
}

tev_repair_receiver_counters_t CountersOf(ITevRepairReceiver& receiver) {
  tev_repair_receiver_counters_t c{};
  c.size = sizeof(c);
  receiver.GetCounters(&c);
  return c;
}

}  // namespace hostkit
