#include "run_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hostkit {
namespace {

bool Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace

bool ClaimOutputFiles(const std::vector<std::string>& paths, std::string& error) {
  std::vector<std::string> created;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    const bool existed = Exists(path);
    // Append mode creates a missing file and leaves an existing one as it is.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr) {
      error = "cannot open output file '" + path + "': " + std::strerror(errno);
      for (const std::string& made : created) std::remove(made.c_str());
      return false;
    }
    std::fclose(f);
    if (!existed) created.push_back(path);
  }
  return true;
}

}  // namespace hostkit
