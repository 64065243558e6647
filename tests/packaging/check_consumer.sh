#!/usr/bin/env bash
# Installs the built tree into a scratch prefix, then builds a consumer
# project against it twice: through find_package(tevrtp) and through
# pkg-config. Both programs must run.
set -euo pipefail
build=$1 consumer=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" > "$work/install.log"
test -f "$prefix/include/tevrtp/tevrtp_export.h"

cmake -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/configure.log"
cmake --build "$work/cmake-build" > "$work/build.log"
"$work/cmake-build/tevrtp_consumer"

libdir=$(find "$prefix" -name tevrtp.pc -printf '%h\n' | head -n 1)
export PKG_CONFIG_PATH="$libdir"
# shellcheck disable=SC2046
c++ -std=c++17 "$consumer/main.cpp" -o "$work/pc-consumer" $(pkg-config --cflags --libs tevrtp) \
  -Wl,-rpath,"$(pkg-config --variable=libdir tevrtp)"
"$work/pc-consumer"
