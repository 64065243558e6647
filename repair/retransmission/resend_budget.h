// The bound on what a receiver can make the sender resend. Every media
// byte sent earns share_percent of a byte of credit; every resent byte
// spends one. Credit never exceeds that share of the bytes the history
// still holds, so a quiet spell cannot be saved up for a later flood.
// Over any run the resent bytes stay at or below share_percent of the
// media bytes, whatever NACKs arrive.
#ifndef TEVRTP_REPAIR_RESEND_BUDGET_H
#define TEVRTP_REPAIR_RESEND_BUDGET_H

#include <cstddef>
#include <cstdint>

namespace tevrtp {
namespace repair {

class ResendBudget {
 public:
  explicit ResendBudget(std::uint32_t share_percent) : share_(share_percent) {}

  // A media packet of bytes left; held_bytes is what the history holds now.
  void Earn(std::size_t bytes, std::size_t held_bytes);
  // Whether bytes may be resent now; spends them when so.
  bool Spend(std::size_t bytes);

  std::uint32_t share_percent() const { return share_; }

 private:
  // Credit in hundredths of a byte, so that any share is exact.
  std::uint64_t share_;
  std::uint64_t credit_ = 0;
};

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_RESEND_BUDGET_H
