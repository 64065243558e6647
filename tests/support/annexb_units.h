// The NAL units of a byte-stream file (ITU-T H.264 and H.265 Annex B), for
// the tests that compare what a peer's encoder wrote with what a session
// delivers.
#ifndef TEVRTP_TESTS_ANNEXB_UNITS_H
#define TEVRTP_TESTS_ANNEXB_UNITS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tevrtp_test {

// The units behind 00 00 01 or 00 00 00 01, without their start codes.
inline std::vector<std::vector<std::uint8_t>> SplitAnnexB(const std::vector<std::uint8_t>& stream) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 3 <= stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) starts.push_back(i + 3);
  }
  std::vector<std::vector<std::uint8_t>> units;
  for (std::size_t n = 0; n < starts.size(); ++n) {
    std::size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : stream.size();
    while (end > starts[n] && stream[end - 1] == 0) --end;  // the next start code's leading zero
    units.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(starts[n]),
                       stream.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return units;
}

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_ANNEXB_UNITS_H
