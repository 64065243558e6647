// Where the directory part of a Windows path ends. Paths from the ANSI
// functions (GetModuleFileNameA) are multibyte strings: in a double-byte code
// page such as 932 the second byte of a character may be 0x5C, the value of
// a backslash, so a byte-wise search would cut inside a character.
#ifndef TEVRTP_WINDOWS_PATH_H
#define TEVRTP_WINDOWS_PATH_H

#include <cstddef>

namespace tevrtp {
namespace platform {

constexpr std::size_t kNoSeparator = static_cast<std::size_t>(-1);

// Offset of the last backslash of the NUL-terminated path, walking it
// character by character in code_page; kNoSeparator when it has none. A
// lead byte right before the terminator ends the walk (a cut-off character).
std::size_t LastSeparatorOffset(const char* path, unsigned int code_page);

}  // namespace platform
}  // namespace tevrtp

#endif  // TEVRTP_WINDOWS_PATH_H
