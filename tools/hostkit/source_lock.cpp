#include "source_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace hostkit {

SourceLock::SourceLock(std::optional<uint32_t> named, int proof_run)
    : proof_run_(std::max(1, proof_run)), named_(named.has_value()), locked_(named) {}

SourceLock::Candidate& SourceLock::Find(uint32_t ssrc) {
  for (Candidate& c : candidates_) {
    if (c.ssrc == ssrc) return c;
  }
  if (candidates_.size() >= kMaxCandidates) {
    auto weakest = std::min_element(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
      return a.run != b.run ? a.run < b.run : a.last_seen < b.last_seen;
    });
    unproven_ += static_cast<int64_t>(weakest->held.size());
    candidates_.erase(weakest);
  }
  candidates_.push_back(Candidate());
  candidates_.back().ssrc = ssrc;
  return candidates_.back();
}

void SourceLock::Hold(Candidate& c, const uint8_t* data, size_t len) {
  // The oldest held packets give way first; the cap stays whatever comes.
  while (!c.held.empty() && (c.held.size() >= kMaxHeldPackets || len > kMaxHeldBytes - c.held_bytes)) {
    c.held_bytes -= c.held.front().size();
    c.held.erase(c.held.begin());
    unproven_ += 1;
  }
  if (len > kMaxHeldBytes - c.held_bytes) {
    unproven_ += 1;
    return;
  }
  c.held.emplace_back(data, data + len);
  c.held_bytes += len;
}

void SourceLock::Lock(Candidate& winner) {
  locked_ = winner.ssrc;
  released_ = std::move(winner.held);
  for (const Candidate& c : candidates_) {
    if (c.ssrc != winner.ssrc) other_source_ += static_cast<int64_t>(c.held.size());
  }
  candidates_.clear();
  candidates_.shrink_to_fit();
}

SourceLock::Verdict SourceLock::Offer(uint32_t ssrc, uint16_t seq, const uint8_t* data, size_t len) {
  if (locked_.has_value()) {
    if (ssrc == *locked_) return Verdict::kPass;
    other_source_ += 1;
    return Verdict::kRefused;
  }
  offers_ += 1;
  Candidate& c = Find(ssrc);
  const uint16_t step = static_cast<uint16_t>(seq - c.last_seq);
  c.run = c.run > 0 && step >= 1 && step <= kMaxStep ? c.run + 1 : 1;
  c.last_seq = seq;
  c.last_seen = offers_;
  if (c.run >= proof_run_) {
    Lock(c);
    return Verdict::kPass;
  }
  Hold(c, data, len);
  return Verdict::kHeld;
}

int64_t SourceLock::pending() const {
  int64_t n = 0;
  for (const Candidate& c : candidates_) n += static_cast<int64_t>(c.held.size());
  return n;
}

std::vector<Bytes> SourceLock::TakeReleased() {
  std::vector<Bytes> out;
  out.swap(released_);
  return out;
}

bool ParseSsrc(const std::string& text, const std::string& option, uint32_t& out, std::string& error) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of(allowed) != std::string::npos) {
    error = "--" + option + " must be an SSRC, decimal or 0x hexadecimal, got '" + text + "'";
    return false;
  }
  errno = 0;
  const unsigned long long v = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (errno != 0 || v > 0xFFFFFFFFull) {
    error = "--" + option + " must fit 32 bits, got '" + text + "'";
    return false;
  }
  out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace hostkit
