#!/usr/bin/env bash
# Makes what an MSVC linker needs from a built tevrtp.dll: a module
# definition listing its C names and MSVC-decorated names (the GCC names
# are for mingw hosts, which link libtevrtp.dll.a), and the import library
# made from it. GNU ld's own import library names the decorated symbols
# __imp__?..., which MSVC objects never reference, hence llvm-dlltool.
#   msvc_import_library.sh OBJDUMP DLLTOOL MACHINE DLL OUT.def OUT.lib
# MACHINE is llvm-dlltool's: i386 or i386:x86-64.
set -euo pipefail
objdump=$1 dlltool=$2 machine=$3 dll=$4 def=$5 lib=$6

mapfile -t exported < <("$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
  on && /^[ \t]*\[ *[0-9]+\]/ { print $NF; next } on { exit }')
{
  echo "LIBRARY $(basename "$dll")"
  echo "EXPORTS"
  for name in "${exported[@]}"; do
    case "$name" in _Z*) ;; *) echo "  $name" ;; esac
  done
} > "$def.tmp"
mv "$def.tmp" "$def"
"$dlltool" -m "$machine" -d "$def" -D "$(basename "$dll")" -l "$lib"
