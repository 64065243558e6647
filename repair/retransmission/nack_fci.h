// RFC 4585 6.2.1 generic NACK feedback control information, one entry per
// PID:
//   0                   1                   2                   3
//   |            PID                |             BLP               |
// PID a lost packet, bit i of BLP the loss of PID + i + 1.
#ifndef TEVRTP_REPAIR_NACK_FCI_H
#define TEVRTP_REPAIR_NACK_FCI_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "repair_wire.h"

namespace tevrtp {
namespace repair {

constexpr std::uint8_t kGenericNackFmt = 1;
constexpr std::size_t kNackEntryBytes = 4;

// seqs in any order; at most kMaxNackEntries entries (what does not fit is
// left out).
Bytes PackGenericNack(std::vector<std::uint16_t> seqs);
// Every sequence number the entries name, at most max_seqs of them; a
// partial last entry is ignored.
std::vector<std::uint16_t> UnpackGenericNack(const std::uint8_t* fci, std::size_t len, std::size_t max_seqs);

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_NACK_FCI_H
