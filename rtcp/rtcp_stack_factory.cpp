// The exported factories. The stack is the only object the toolkit
// allocates; the host hands it back to DestroyTevRTCPStack, whichever
// factory made it.
#include "tev_rtcp_stack.h"

#include <new>

#include "boundary_guard.h"
#include "rtcp_stack.h"

const tevrtp::rtcp::WireForm& CTevRTCPStack::Form() const { return tevrtp::rtcp::DocumentedForm(); }

const tevrtp::rtcp::WireForm& CTevRTCPStackRfc3550::Form() const { return tevrtp::rtcp::Rfc3550Form(); }

namespace {

template <class Stack>
void CreateStack(const char* name, ITevRTCPStack** stack) {
  if (stack == nullptr) return;
  *stack = nullptr;
  tevrtp::GuardedCall(name, [&] { *stack = new (std::nothrow) Stack(); });
}

}  // namespace

void CreateTevRTCPStack(ITevRTCPStack** stack) { CreateStack<CTevRTCPStack>("CreateTevRTCPStack", stack); }

void CreateTevRTCPStackRfc3550(ITevRTCPStack** stack) {
  CreateStack<CTevRTCPStackRfc3550>("CreateTevRTCPStackRfc3550", stack);
}

void DestroyTevRTCPStack(ITevRTCPStack* stack) { delete stack; }
