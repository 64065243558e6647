/*
 * Asks the system for the running program's path and cuts it at the last separator; a failed query
 * and a path without a separator both give an empty string.
 */
#include "executable_dir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace hostkit {

std::string ExecutableDirectory() {
  char path[4096];
#if defined(_WIN32)
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
  const long len = n > 0 && n < sizeof(path) ? static_cast<long>(n) : -1;
  const char separator = '\\';
#else
  const long len = static_cast<long>(readlink("/proc/self/exe", path, sizeof(path) - 1));
  const char separator = '/';
#endif
  if (len <= 0) return std::string();
  // readlink writes no terminator, so the string is built from the length.
  const std::string file(path, static_cast<size_t>(len));
  const size_t cut = file.rfind(separator);
  return cut == std::string::npos ? std::string() : file.substr(0, cut);
}

}  // namespace hostkit
