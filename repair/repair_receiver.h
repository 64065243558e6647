// CTevRepairReceiver: the receiving side of the repair loop behind
// ITevRepairReceiver. It keeps the RFC 3550 reception statistics and the
// loss runs of the media source, decides with a NackTracker which losses
// are worth a NACK (only what FEC cannot rebuild, while a resend can still
// be in time), turns RTX packets back into their originals, and builds the
// reports and NACKs in the host's RTCP form.
#ifndef TEVRTP_REPAIR_REPAIR_RECEIVER_H
#define TEVRTP_REPAIR_REPAIR_RECEIVER_H

#include <cstdint>
#include <memory>
#include <string>

#include "frame_deadlines.h"
#include "loss_runs.h"
#include "nack_tracker.h"
#include "reception_stats.h"
#include "repair_wire.h"
#include "sr_echo.h"
#include "tev_repair.h"
#include "tev_rtcp_stack.h"

class CTevRepairReceiver : public ITevRepairReceiver {
 public:
  // config is whole and checked (repair_factory.cpp).
  explicit CTevRepairReceiver(const tev_repair_receiver_config_t& config);
  ~CTevRepairReceiver() override;

  int OnReceivedPacket(const unsigned char* data, int len, int64_t nowUs, unsigned char* buf, int* bufLen) override;
  int OnReceivedRtcp(const unsigned char* data, int len, int64_t nowUs) override;
  int PollRtcp(int64_t nowUs, unsigned char* buf, int* len) override;
  int BuildReport(int64_t nowUs, unsigned char* buf, int* len) override;
  int GetCounters(tev_repair_receiver_counters_t* counters) override;

 private:
  void OnMedia(const tevrtp::repair::RtpFields& f, std::int64_t now_us);
  int OnRtx(const unsigned char* data, int len, std::int64_t now_us, unsigned char* buf, int* buf_len);
  tevrtp::repair::Bytes MakeReport(std::int64_t now_us);
  static int Deliver(const tevrtp::repair::Bytes& packet, unsigned char* buf, int* len);

  tev_repair_receiver_config_t config_;
  std::string cname_;
  std::unique_ptr<ITevRTCPStack> stack_;
  tevrtp::repair::ReceiverStats stats_;
  tevrtp::repair::LossRunCounter loss_runs_;
  tevrtp::repair::NackTracker tracker_;
  tevrtp::repair::FrameDeadlines deadlines_;
  tevrtp::repair::SrEcho sr_;
  bool locked_ = false;
  std::int64_t next_report_us_ = -1;
  tev_repair_receiver_counters_t counters_{};
};

#endif  // TEVRTP_REPAIR_REPAIR_RECEIVER_H
