// Packets that a GStreamer pipeline wrote to a file through rtpstreampay,
// for the tests that run it as a black box.
#ifndef TEVRTP_TESTS_FRAMED_PACKETS_H
#define TEVRTP_TESTS_FRAMED_PACKETS_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace tevrtp_test {

inline std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// RFC 4571 framing, as rtpstreampay writes it: each packet behind its
// 16-bit big-endian length. A cut last frame is dropped.
inline std::vector<std::vector<std::uint8_t>> SplitFramed(const std::vector<std::uint8_t>& framed) {
  std::vector<std::vector<std::uint8_t>> packets;
  std::size_t i = 0;
  while (i + 2 <= framed.size()) {
    const std::size_t n = static_cast<std::size_t>((framed[i] << 8) | framed[i + 1]);
    if (n > framed.size() - i - 2) break;
    packets.emplace_back(framed.begin() + static_cast<std::ptrdiff_t>(i + 2),
                         framed.begin() + static_cast<std::ptrdiff_t>(i + 2 + n));
    i += 2 + n;
  }
  return packets;
}

}  // namespace tevrtp_test

#endif  // TEVRTP_TESTS_FRAMED_PACKETS_H
