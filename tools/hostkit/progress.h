// A progress bar on standard error, drawn only when it is a terminal so that
// logs and CI output stay clean.
#ifndef TEVRTP_HOSTKIT_PROGRESS_H
#define TEVRTP_HOSTKIT_PROGRESS_H

#include <string>

namespace hostkit {

class ProgressBar {
 public:
  ProgressBar(std::string label, int total);
  ~ProgressBar();
  void Step(const std::string& note);

 private:
  std::string label_;
  int total_;
  int done_ = 0;
  bool enabled_;
};

}  // namespace hostkit

#endif  // TEVRTP_HOSTKIT_PROGRESS_H
