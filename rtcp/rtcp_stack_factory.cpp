// The exported factory pair. The stack is the only object the toolkit
// allocates; the host hands it back to DestroyTevRTCPStack.
#include "tev_rtcp_stack.h"

#include <new>

#include "boundary_guard.h"
#include "rtcp_stack.h"

void CreateTevRTCPStack(ITevRTCPStack** stack) {
  if (stack == nullptr) return;
  *stack = nullptr;
  tevrtp::GuardedCall("CreateTevRTCPStack", [&] { *stack = new (std::nothrow) CTevRTCPStack(); });
}

void DestroyTevRTCPStack(ITevRTCPStack* stack) { delete stack; }
