// The exported factories of the repair objects. Each object is the only
// thing its factory allocates; the host hands it back to the matching
// Destroy function.
#include <new>

#include "boundary_guard.h"
#include "repair_config.h"
#include "repair_receiver.h"
#include "repair_sender.h"
#include "tev_repair.h"

namespace {

template <class Object, class Interface, class Config>
int Create(const char* name, const Config* config, Interface** out,
           bool (*complete)(const Config*, Config&)) {
  if (out == nullptr) return -1;
  *out = nullptr;
  return tevrtp::GuardedCall(name, -1, [&] {
    Config c{};
    if (!complete(config, c)) return -1;
    *out = new (std::nothrow) Object(c);
    return *out == nullptr ? -1 : 0;
  });
}

}  // namespace

int CreateTevRepairSender(const tev_repair_sender_config_t* config, ITevRepairSender** sender) {
  return Create<CTevRepairSender>("CreateTevRepairSender", config, sender, tevrtp::repair::CompleteSenderConfig);
}

void DestroyTevRepairSender(ITevRepairSender* sender) { delete sender; }

int CreateTevRepairReceiver(const tev_repair_receiver_config_t* config, ITevRepairReceiver** receiver) {
  return Create<CTevRepairReceiver>("CreateTevRepairReceiver", config, receiver,
                                    tevrtp::repair::CompleteReceiverConfig);
}

void DestroyTevRepairReceiver(ITevRepairReceiver* receiver) { delete receiver; }
