/*
 * Finds where a path's directory part ends, stepping over whole characters.
 */
#include "windows_path.h"

#include <windows.h>

namespace tevrtp {
namespace platform {

std::size_t LastSeparatorOffset(const char* path, unsigned int code_page) {
  std::size_t last = kNoSeparator;
  if (path == nullptr) return last;
  for (std::size_t i = 0; path[i] != '\0';) {
    if (IsDBCSLeadByteEx(code_page, static_cast<BYTE>(path[i]))) {
      // Advancing by two here would jump the terminator and read past the string.
      if (path[i + 1] == '\0') break;
      i += 2;
      continue;
    }
    if (path[i] == '\\') last = i;
    ++i;
  }
  return last;
}

}  // namespace platform
}  // namespace tevrtp
