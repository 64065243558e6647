# Cross build of the 32-bit Windows DLL with mingw-w64 (posix threads, so
# that std::thread, std::mutex and std::call_once exist), tested under wine.
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw32.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TEVRTP_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
