/*
 * Redraws a single line on standard error at each step, and ends it with a newline on destruction.
 */
#include "progress.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define TEVRTP_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define TEVRTP_ISATTY(fd) isatty(fd)
#endif

namespace hostkit {

ProgressBar::ProgressBar(std::string label, int total)
    : label_(std::move(label)), total_(total > 0 ? total : 1), enabled_(TEVRTP_ISATTY(2) != 0) {}

ProgressBar::~ProgressBar() {
  if (enabled_) std::fprintf(stderr, "\n");
}

void ProgressBar::Step(const std::string& note) {
  done_ += 1;
  if (!enabled_) return;
  constexpr int kWidth = 30;
  const int filled = done_ * kWidth / total_;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kWidth, '.');
  // The carriage return overwrites the previous bar; padding the note to 24 columns wipes a longer
  // one before it.
  std::fprintf(stderr, "\r%s [%s] %d/%d %-24s", label_.c_str(), bar.c_str(), done_, total_, note.c_str());
  std::fflush(stderr);
}

}  // namespace hostkit
