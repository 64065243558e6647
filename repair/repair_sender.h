// CTevRepairSender: the sending side of the repair loop behind
// ITevRepairSender. It keeps the send history and the resend budget,
// reads the RTCP that comes back, queues what NACKs ask for, answers it
// with RTX packets within the bounds of repair_caps.h, and, with adaptive
// FEC on, turns each reception report into the plan for the blocks to come.
#ifndef TEVRTP_REPAIR_REPAIR_SENDER_H
#define TEVRTP_REPAIR_REPAIR_SENDER_H

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "adaptive_plan.h"
#include "feedback_reader.h"
#include "resend_budget.h"
#include "send_history.h"
#include "tev_repair.h"
#include "tev_rtcp_stack.h"

class CTevRepairSender : public ITevRepairSender {
 public:
  // config is whole and checked (repair_factory.cpp).
  explicit CTevRepairSender(const tev_repair_sender_config_t& config);
  ~CTevRepairSender() override;

  int OnSentPacket(const unsigned char* data, int len, int64_t nowUs) override;
  int OnReceivedRtcp(const unsigned char* data, int len, int64_t nowUs, uint64_t arrivalNtp) override;
  int PollRetransmission(int64_t nowUs, unsigned char* buf, int* len) override;
  int BuildSenderReport(int64_t nowUs, uint64_t ntp, uint32_t rtpTimestamp, unsigned char* buf, int* len) override;
  int GetFecPlan(tev_fec_plan_t* plan) override;
  int GetFecChoice(int index, tev_fec_plan_t* plan) override;
  int GetCounters(tev_repair_sender_counters_t* counters) override;

 private:
  enum class Answer { kSent, kRefused, kNoRoom };
  Answer TryResend(std::uint16_t seq, std::int64_t now_us, unsigned char* buf, int* len);
  void Queue(const std::vector<std::uint16_t>& seqs);
  std::int64_t ResendGapUs() const;

  tev_repair_sender_config_t config_;
  std::string cname_;
  std::unique_ptr<ITevRTCPStack> stack_;
  tevrtp::repair::FeedbackReader reader_;
  tevrtp::repair::SendHistory history_;
  tevrtp::repair::ResendBudget budget_;
  std::unique_ptr<tevrtp::repair::AdaptivePlan> plan_;  // null: adaptive FEC off
  std::deque<std::uint16_t> pending_;
  std::set<std::uint16_t> pending_set_;
  std::uint16_t rtx_seq_ = 0;
  std::uint32_t payload_octets_ = 0;  // of the media told of, for the SR (wraps, as its field does)
  tev_repair_sender_counters_t counters_{};
};

#endif  // TEVRTP_REPAIR_REPAIR_SENDER_H
