#include "repair_stack.h"

#include "rtcp_stack.h"
#include "tev_repair.h"

namespace tevrtp {
namespace repair {

std::unique_ptr<ITevRTCPStack> MakeStack(std::uint8_t rtcp_form) {
  if (rtcp_form == TEV_REPAIR_RTCP_RFC3550) return std::make_unique<CTevRTCPStackRfc3550>();
  return std::make_unique<CTevRTCPStack>();
}

}  // namespace repair
}  // namespace tevrtp
