#include "resend_budget.h"

#include <algorithm>

namespace tevrtp {
namespace repair {

void ResendBudget::Earn(std::size_t bytes, std::size_t held_bytes) {
  const std::uint64_t cap = share_ * held_bytes;
  credit_ = std::min(cap, credit_ + share_ * bytes);
}

bool ResendBudget::Spend(std::size_t bytes) {
  const std::uint64_t cost = std::uint64_t{100} * bytes;
  if (cost > credit_) return false;
  credit_ -= cost;
  return true;
}

}  // namespace repair
}  // namespace tevrtp
