#include "loss_runs.h"

#include <cstring>

namespace tevrtp {
namespace repair {

void LossRunCounter::OnPacket(std::uint16_t seq) {
  if (!started_) {
    started_ = true;
    highest_ = seq;
    return;
  }
  const int step = static_cast<std::int16_t>(seq - highest_);
  if (step <= 0) return;
  if (step > 1) {
    interval_.lost += static_cast<std::uint32_t>(step - 1);
    interval_.runs += 1;
  }
  highest_ = seq;
}

LossRuns LossRunCounter::Take() {
  const LossRuns out = interval_;
  interval_ = LossRuns{};
  return out;
}

Bytes BuildLossRunsApp(ITevRTCPStack& stack, std::uint32_t own_ssrc, const LossRuns& runs) {
  std::uint8_t data[8];
  StoreBE32(data, runs.lost);
  StoreBE32(data + 4, runs.runs);
  unsigned char app[20];
  int app_len = sizeof(app);
  const auto* name = reinterpret_cast<const unsigned char*>(kLossRunsName);
  if (stack.BuildAPPPacket(own_ssrc, kLossRunsSubtype, name, data, sizeof(data), app, &app_len) != 0) {
    return Bytes();
  }
  return Bytes(app, app + app_len);
}

bool ReadLossRunsApp(ITevRTCPStack& stack, const unsigned char* packet, int len, LossRuns& out) {
  unsigned char name[4];
  const unsigned char* data = nullptr;
  int data_len = 0;
  if (stack.GetAPPSubtype(packet, len) != kLossRunsSubtype || len < 12 || stack.GetAPPName(packet, len, name) != 0 ||
      std::memcmp(name, kLossRunsName, 4) != 0 || stack.GetAPPData(packet, len, &data, &data_len) != 0 ||
      data_len < 8) {
    return false;
  }
  out.lost = LoadBE32(data);
  out.runs = LoadBE32(data + 4);
  return true;
}

}  // namespace repair
}  // namespace tevrtp
