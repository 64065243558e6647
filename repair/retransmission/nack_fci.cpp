#include "nack_fci.h"

#include <algorithm>

#include "repair_caps.h"

namespace tevrtp {
namespace repair {
namespace {

void Put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Serial order, so that a run across the wrap stays one run.
bool SeqLess(std::uint16_t a, std::uint16_t b) { return static_cast<std::int16_t>(a - b) < 0; }

}  // namespace

Bytes PackGenericNack(std::vector<std::uint16_t> seqs) {
  std::sort(seqs.begin(), seqs.end(), SeqLess);
  seqs.erase(std::unique(seqs.begin(), seqs.end()), seqs.end());
  Bytes fci;
  std::size_t i = 0;
  while (i < seqs.size() && fci.size() < kMaxNackEntries * kNackEntryBytes) {
    const std::uint16_t pid = seqs[i++];
    std::uint16_t blp = 0;
    while (i < seqs.size()) {
      const std::uint16_t offset = static_cast<std::uint16_t>(seqs[i] - pid);
      if (offset < 1 || offset > 16) break;
      blp = static_cast<std::uint16_t>(blp | (1u << (offset - 1)));
      ++i;
    }
    Put16(fci, pid);
    Put16(fci, blp);
  }
  return fci;
}

std::vector<std::uint16_t> UnpackGenericNack(const std::uint8_t* fci, std::size_t len, std::size_t max_seqs) {
  std::vector<std::uint16_t> seqs;
  if (fci == nullptr) return seqs;
  for (std::size_t at = 0; len - at >= kNackEntryBytes && seqs.size() < max_seqs; at += kNackEntryBytes) {
    const std::uint16_t pid = LoadBE16(fci + at);
    const std::uint16_t blp = LoadBE16(fci + at + 2);
    seqs.push_back(pid);
    for (unsigned b = 0; b < 16 && seqs.size() < max_seqs; ++b) {
      if ((blp >> b) & 1u) seqs.push_back(static_cast<std::uint16_t>(pid + b + 1));
    }
  }
  return seqs;
}

}  // namespace repair
}  // namespace tevrtp
