#!/usr/bin/env bash
# Installs what the 32-bit and 64-bit Windows builds and their tests under
# wine need, from Debian's packages only: the mingw-w64 cross compilers for
# i686 and x86-64, wine with its 32-bit half (the i386 architecture) and its
# 64-bit half (wine64), the GoogleTest sources that the cross builds compile
# themselves, and for the DLLs' MSVC names and the host programs built with
# the Microsoft C++ ABI: clang, lld, llvm (llvm-dlltool) and wine's msvcrt
# headers and import libraries of both architectures. Idempotent: nothing
# present is fetched again.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive

packages=(
  cmake make
  g++-mingw-w64-i686                  # i686-w64-mingw32-g++-posix
  g++-mingw-w64-x86-64-posix          # x86_64-w64-mingw32-g++-posix
  wine wine32:i386                    # runs the 32-bit test executables
  wine64                              # runs the 64-bit test executables
  googletest                          # sources under /usr/src/googletest
  python3 clang llvm                  # MSVC names from the headers; tevrtp.lib (llvm-dlltool)
  lld libwine-dev:i386                # MSVC-ABI host programs: lld-link, msvcrt headers and libraries
  libwine-dev:amd64                   # the same for the 64-bit host programs
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

updated=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture"
  dpkg --add-architecture i386
  apt-get update -q
  updated=1
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  [ "$updated" = 1 ] || apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The posix-threads variant is the one the build uses (std::thread, std::mutex).
command -v i686-w64-mingw32-g++-posix >/dev/null
command -v x86_64-w64-mingw32-g++-posix >/dev/null
command -v wine >/dev/null
[ -x /usr/lib/wine/wine64 ]
command -v lld-link >/dev/null
command -v llvm-dlltool >/dev/null
echo "windows build dependencies present"
