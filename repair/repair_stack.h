// The library's own RTCP stack in the wire form a repair object was
// configured with.
#ifndef TEVRTP_REPAIR_REPAIR_STACK_H
#define TEVRTP_REPAIR_REPAIR_STACK_H

#include <cstdint>
#include <memory>

#include "tev_rtcp_stack.h"

namespace tevrtp {
namespace repair {

std::unique_ptr<ITevRTCPStack> MakeStack(std::uint8_t rtcp_form);

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_REPAIR_STACK_H
