// What an FEC packet protects, read from its header: RS (payload type 111)
// the block of rs_mask packets from its sequence number base with rs_count
// parity packets; XOR (110) the run of packets its mask names from SN base,
// with one.
#ifndef TEVRTP_REPAIR_FEC_COVERAGE_H
#define TEVRTP_REPAIR_FEC_COVERAGE_H

#include <cstddef>
#include <cstdint>

namespace tevrtp {
namespace repair {

struct FecCoverage {
  std::uint16_t base = 0;
  int count = 0;
  int parity = 0;
};

// False for anything that is not a whole FEC header of either kind.
bool ReadFecCoverage(const std::uint8_t* data, std::size_t len, FecCoverage& out);

}  // namespace repair
}  // namespace tevrtp

#endif  // TEVRTP_REPAIR_FEC_COVERAGE_H
