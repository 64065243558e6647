// The host programs' use of the library's repair objects (tev_repair.h):
// owners that hand them back to their Destroy functions, and the loops
// that take out what they have due, in the programs' own types.
#ifndef TEVRTP_HOSTKIT_REPAIR_HOST_H
#define TEVRTP_HOSTKIT_REPAIR_HOST_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "annexb.h"
#include "media_sender.h"
#include "report.h"
#include "tev_repair.h"

namespace hostkit {

struct RepairSenderDeleter {
  void operator()(ITevRepairSender* s) const { DestroyTevRepairSender(s); }
};
struct RepairReceiverDeleter {
  void operator()(ITevRepairReceiver* r) const { DestroyTevRepairReceiver(r); }
};
using RepairSender = std::unique_ptr<ITevRepairSender, RepairSenderDeleter>;
using RepairReceiver = std::unique_ptr<ITevRepairReceiver, RepairReceiverDeleter>;

// Null when the library refuses the configuration.
RepairSender MakeRepairSender(const tev_repair_sender_config_t& config);
RepairReceiver MakeRepairReceiver(const tev_repair_receiver_config_t& config);

// Records with their size set, the rest zero.
tev_repair_sender_config_t RepairSenderConfig();
tev_repair_receiver_config_t RepairReceiverConfig(const std::string& cname);

// Tells the sender of every datagram sent at now_us.
void NoteSent(ITevRepairSender& sender, const std::vector<Datagram>& sent, int64_t now_us);
// The RTX packets due now, as datagrams.
std::vector<Datagram> TakeResends(ITevRepairSender& sender, int64_t now_us);
// The RTCP compound packets due now.
std::vector<Bytes> TakeRtcp(ITevRepairReceiver& receiver, int64_t now_us);
// A reception report now; empty before any media.
Bytes TakeReport(ITevRepairReceiver& receiver, int64_t now_us);
// The original of an RTX packet; false when the receiver refused it.
bool Unwrap(ITevRepairReceiver& receiver, const uint8_t* data, size_t len, int64_t now_us, Bytes& original);

// The sender's current FEC plan for the blocks to come (adaptive FEC).
void ApplyFecPlan(ITevRepairSender& sender, MediaSender& media);
// Every plan kept, for the report: the library keeps the latest ones only
// (an hour of reports at one a second), so that a receiver reporting as
// fast as it likes cannot grow the sender.
std::vector<FecChoice> FecChoices(ITevRepairSender& sender);
// The plans made and no longer kept, of which kept are the latest.
int64_t FecChoicesDropped(ITevRepairSender& sender, size_t kept);
tev_repair_sender_counters_t CountersOf(ITevRepairSender& sender);
tev_repair_receiver_counters_t CountersOf(ITevRepairReceiver& receiver);

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_REPAIR_HOST_H
