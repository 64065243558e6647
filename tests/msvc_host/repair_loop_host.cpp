// The repair loop built as an MSVC host: a sender and a receiving session
// joined by a path that drops every seventh media datagram, with NACK/RTX
// and the adaptive FEC plan both through the library's repair objects.
// Every unit must reach the receiving host's sink whole, each loss either
// rebuilt by the plan's Reed-Solomon packets or resent, and the plan must
// follow the receiver's reports. The loss model the plans are made with is
// called as such a host calls it.
#include "host_check.h"
#include <tevrtp/rtp_rs_packet.h>
#include <tevrtp/tev_repair.h>

// The compiler marks a use of floating point with a reference to
// _fltused, which the C runtime's startup library defines; these hosts
// link msvcrt.dll alone.
extern "C" int _fltused = 0;

namespace {

const int kFrames = 50;
const int kUnitsPerFrame = 4;
const int kUnitBytes = 800;
const long long kDelayUs = 20000;

// Datagrams on their way, each with its arrival time; a slot is free at len 0.
struct InFlight {
  long long at;
  int len;
  unsigned char bytes[1400];
};
InFlight forward_path[512];
InFlight reverse_path[64];

bool Put(InFlight* path, int slots, long long at, const unsigned char* data, int len) {
  if (len <= 0 || len > 1400) return false;
  for (int i = 0; i < slots; ++i) {
    if (path[i].len != 0) continue;
    path[i].at = at;
    path[i].len = len;
    memcpy(path[i].bytes, data, static_cast<size_t>(len));
    return true;
  }
  return false;
}

unsigned char nal[kUnitBytes];
host::RecordingSink sink;
unsigned char scratch[2048];
int media_sent = 0;

struct Ends {
  ITevRTPSession* tx;
  ITevRTPSession* rx;
  ITevRepairSender* repair_tx;
  ITevRepairReceiver* repair_rx;
};

void SendDatagram(Ends& e, const unsigned char* data, int len, long long now, bool media) {
  HOST_CHECK(e.repair_tx->OnSentPacket(data, len, now) == 0);
  if (media && media_sent++ % 7 == 3) return;  // lost on the way
  HOST_CHECK(Put(forward_path, 512, now + kDelayUs, data, len));
}

// One frame: four single NAL units, then the plan's parity over them.
void SendFrame(Ends& e, int frame, long long now) {
  CTevRtpPacket media[kUnitsPerFrame];
  for (int u = 0; u < kUnitsPerFrame; ++u) {
    nal[1] = static_cast<unsigned char>(frame);
    nal[2] = static_cast<unsigned char>(u);
    HOST_CHECK(e.tx->CreateSinglePacket(3600u * static_cast<unsigned>(frame), kUnitBytes, nal, &media[u]) == 0);
    SendDatagram(e, media[u].get_buffer(), media[u].get_packet_size(), now, true);
  }
  tev_fec_plan_t plan;
  memset(&plan, 0, sizeof(plan));
  plan.size = sizeof(plan);
  HOST_CHECK(e.repair_tx->GetFecPlan(&plan) == 0);
  int m = plan.m < kUnitsPerFrame ? plan.m : kUnitsPerFrame;
  if (m <= 0) return;
  CRTPRSPacket fec[kUnitsPerFrame];
  HOST_CHECK(e.tx->CreateRsFecPackets(media, kUnitsPerFrame, fec, m) == 0);
  for (int j = 0; j < m; ++j) SendDatagram(e, fec[j].get_buffer(), fec[j].get_packet_size(), now, false);
}

// Times in whole milliseconds for the host arithmetic (a 32-bit host has
// no 64-bit division without the runtime's helpers), in microseconds for
// the library.
void Arrive(Ends& e, int ms) {
  const long long now = ms * 1000LL;
  for (int i = 0; i < 512; ++i) {
    InFlight& f = forward_path[i];
    if (f.len == 0 || f.at > now) continue;
    int len = static_cast<int>(sizeof(scratch));
    const int rc = e.repair_rx->OnReceivedPacket(f.bytes, f.len, now, scratch, &len);
    HOST_CHECK(rc == 0 || rc == 1);
    if (rc == 1) {
      e.rx->InputReceivedData(scratch, len, static_cast<unsigned>(ms));
    } else {
      e.rx->InputReceivedData(f.bytes, f.len, static_cast<unsigned>(ms));
    }
    f.len = 0;
  }
  for (int i = 0; i < 64; ++i) {
    InFlight& f = reverse_path[i];
    if (f.len == 0 || f.at > now) continue;
    HOST_CHECK(e.repair_tx->OnReceivedRtcp(f.bytes, f.len, now, 0) == 0);
    f.len = 0;
  }
}

void Answer(Ends& e, int ms) {
  const long long now = ms * 1000LL;
  unsigned char rtcp[TEV_REPAIR_RTCP_CAPACITY];
  for (;;) {
    int len = static_cast<int>(sizeof(rtcp));
    if (e.repair_rx->PollRtcp(now, rtcp, &len) != 1) break;
    HOST_CHECK(Put(reverse_path, 64, now + kDelayUs, rtcp, len));
  }
  if (ms % 500 == 0) {
    int len = static_cast<int>(sizeof(rtcp));
    if (e.repair_rx->BuildReport(now, rtcp, &len) == 1) HOST_CHECK(Put(reverse_path, 64, now + kDelayUs, rtcp, len));
  }
  for (;;) {
    int len = static_cast<int>(sizeof(scratch));
    if (e.repair_tx->PollRetransmission(now, scratch, &len) != 1) break;
    HOST_CHECK((scratch[1] & 0x7F) == 99);
    HOST_CHECK(Put(forward_path, 512, now + kDelayUs, scratch, len));
  }
}

void LossyPairRepaired() {
  memset(nal, 0x5A, sizeof(nal));
  nal[0] = 0x41;  // non-IDR slice
  Ends e = {nullptr, nullptr, nullptr, nullptr};
  CreateTevRTPSession(&e.tx, nullptr, 0x1234, 2);
  CreateTevRTPSession(&e.rx, &sink, 0x5678, 2);
  tev_repair_sender_config_t sc;
  memset(&sc, 0, sizeof(sc));
  sc.size = sizeof(sc);
  sc.media_ssrc = 0x1234;
  sc.rtx_ssrc = 0x1235;
  sc.nack = 1;
  sc.adaptive_fec = 1;
  sc.delay_ms = 20;
  sc.packets_per_frame_milli = 4000;
  tev_repair_receiver_config_t rc;
  memset(&rc, 0, sizeof(rc));
  rc.size = sizeof(rc);
  rc.own_ssrc = 0x5678;
  rc.nack = 1;
  rc.rtt_ms = 40;
  rc.margin_ms = 10;
  rc.frame_wait_ms = 180;
  HOST_CHECK(CreateTevRepairSender(&sc, &e.repair_tx) == 0);
  HOST_CHECK(CreateTevRepairReceiver(&rc, &e.repair_rx) == 0);
  HOST_CHECK(e.tx && e.rx && e.repair_tx && e.repair_rx);
  if (!e.tx || !e.rx || !e.repair_tx || !e.repair_rx) return;

  for (int ms = 0; ms <= 2600; ++ms) {
    if (ms % 40 == 0 && ms / 40 < kFrames) SendFrame(e, ms / 40, ms * 1000LL);
    Arrive(e, ms);
    Answer(e, ms);
  }

  HOST_CHECK(sink.calls == kFrames * kUnitsPerFrame);
  HOST_CHECK(sink.whole);
  tev_repair_sender_counters_t s;
  memset(&s, 0, sizeof(s));
  s.size = sizeof(s);
  HOST_CHECK(e.repair_tx->GetCounters(&s) == 0);
  tev_repair_receiver_counters_t r;
  memset(&r, 0, sizeof(r));
  r.size = sizeof(r);
  HOST_CHECK(e.repair_rx->GetCounters(&r) == 0);
  HOST_CHECK(s.media_packets == kFrames * kUnitsPerFrame);
  HOST_CHECK(s.resent > 0);
  HOST_CHECK(s.resent == r.rtx_received);
  HOST_CHECK(r.recovered == r.rtx_received);
  HOST_CHECK(r.media_received == kFrames * kUnitsPerFrame - (kFrames * kUnitsPerFrame + 3) / 7);
  HOST_CHECK(r.media_ssrc == 0x1234u);
  HOST_CHECK(s.reports_received >= 4);
  HOST_CHECK(s.fec_choices == s.reports_received + 1);
  tev_fec_plan_t first;
  memset(&first, 0, sizeof(first));
  first.size = sizeof(first);
  HOST_CHECK(e.repair_tx->GetFecChoice(0, &first) == 0);
  HOST_CHECK(first.chosen_at_us == 0 && first.loss_ppm == 50000u);
  tev_fec_plan_t last;
  memset(&last, 0, sizeof(last));
  last.size = sizeof(last);
  HOST_CHECK(e.repair_tx->GetFecPlan(&last) == 0);
  HOST_CHECK(last.loss_ppm > 100000u);  // the channel loses one media packet in 7

  DestroyTevRepairSender(e.repair_tx);
  DestroyTevRepairReceiver(e.repair_rx);
  DestroyTevRTPSession(e.tx);
  DestroyTevRTPSession(e.rx);
}

// Doubles and a pointer through the C convention of the DLL: three packets
// of independent 10 % losses (mean run 1 / 0.9), and a refusal that leaves
// the buffer.
void LossModelCalled() {
  double d[5] = {-1, -1, -1, -1, -1};
  HOST_CHECK(TevRepairLossCountDistribution(0.1, 1.0 / 0.9, 3, d, 5) == 0);
  const double binomial[4] = {0.729, 0.243, 0.027, 0.001};
  for (int x = 0; x < 4; ++x) HOST_CHECK(d[x] - binomial[x] < 1e-12 && binomial[x] - d[x] < 1e-12);
  HOST_CHECK(d[4] == -1);
  HOST_CHECK(TevRepairLossCountDistribution(0.1, 0.5, 3, d, 5) == -1);
  HOST_CHECK(TevRepairLossCountDistribution(0.1, 2.0, 4, d, 4) == -1);
  HOST_CHECK(d[4] == -1 && d[0] - binomial[0] < 1e-12);
}

}  // namespace

int main() {
  host::Run("repair loop: NACK/RTX and the adaptive FEC plan through the repair objects", LossyPairRepaired);
  host::Run("loss model: the FEC plans' loss count distribution", LossModelCalled);
  return host::Finish();
}
