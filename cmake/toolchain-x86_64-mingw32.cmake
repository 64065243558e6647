# Cross build of the 64-bit Windows DLL with mingw-w64 (posix threads, so
# that std::thread, std::mutex and std::call_once exist), tested under wine
# (its 64-bit half, wine64).
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-mingw32.cmake
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TEVRTP_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
