// The repair objects' configurations: checked and completed with their
// defaults at creation, and turned into the settings of the parts that use
// them.
#ifndef TEVRTP_REPAIR_REPAIR_CONFIG_H
#define TEVRTP_REPAIR_REPAIR_CONFIG_H

#include "fec_chooser.h"
#include "nack_tracker.h"
#include "tev_repair.h"

namespace tevrtp {
namespace repair {

// False for a null config, one shorter than the first version or a field
// out of range; out is then untouched.
bool CompleteSenderConfig(const tev_repair_sender_config_t* in, tev_repair_sender_config_t& out);
bool CompleteReceiverConfig(const tev_repair_receiver_config_t* in, tev_repair_receiver_config_t& out);

ChooserLimits ChooserLimitsOf(const tev_repair_sender_config_t& config);
NackTiming NackTimingOf(const tev_repair_receiver_config_t& config);

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_REPAIR_CONFIG_H
