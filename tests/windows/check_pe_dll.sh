#!/usr/bin/env bash
# Checks a built Windows DLL from its PE headers (objdump -p):
#   check_pe_dll.sh OBJDUMP CXXFILT ARCH DLL [--headers H...] [--names N...] [--imports F...]
# - the file is a PE image of ARCH (i686: PE32, x86_64: PE32+) whose export
#   directory carries its own file name;
# - it needs no DLL of the mingw runtime (libstdc++, libgcc, winpthread);
# --headers: its exports are exactly what the headers mark TEVRTP_API: every
#   C-linkage function of a TEVRTP_C_BEGIN block by its plain name, and only
#   members, vtables and typeinfo of the exported classes besides (by their
#   GCC names, and members by their MSVC names too);
# --names: these entry points are exported by their plain names;
# --imports: these functions are imported (so the code that calls them is in).
set -euo pipefail
objdump=$1 cxxfilt=$2 arch=$3 dll=$4; shift 4
mode="" headers=() names=() imports=()
for arg in "$@"; do
  case "$arg" in
    --headers|--names|--imports) mode=$arg ;;
    *) case "$mode" in
         --headers) headers+=("$arg") ;;
         --names) names+=("$arg") ;;
         --imports) imports+=("$arg") ;;
         *) echo "usage: $0 OBJDUMP CXXFILT ARCH DLL [--headers H...] [--names N...] [--imports F...]" >&2; exit 2 ;;
       esac ;;
  esac
done

status=0
fail() { echo "$(basename "$dll"): $*"; status=1; }

info=$("$objdump" -p "$dll")
case "$arch" in
  i686) format=pei-i386 magic=010b ;;
  x86_64) format=pei-x86-64 magic=020b ;;
  *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac
grep -q "file format $format\$" <<<"$info" || fail "not a $format image"
grep -Eq "^Magic[[:space:]]+$magic[[:space:]]" <<<"$info" || fail "optional header magic is not $magic"
own_name=$(awk '/^Name[ \t]/ { print $NF; exit }' <<<"$info")
[ "$own_name" = "$(basename "$dll")" ] || fail "export directory names it '$own_name'"

mapfile -t exported < <(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
  on && /^[ \t]*\[ *[0-9]+\]/ { print $NF; next } on { exit }' <<<"$info")
mapfile -t needed < <(awk '/DLL Name:/ { print $3 }' <<<"$info")
mapfile -t imported < <(awk '/DLL Name:/ { on = 1; next } on && /^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+/ { print $3 }' <<<"$info")

for d in "${needed[@]}"; do
  case "${d,,}" in lib*) fail "needs the runtime DLL $d" ;; esac
done

# No pipe into grep -q here: with pipefail its early exit would make the
# writer's SIGPIPE count as "not found".
has() {  # name, list...
  local n=$1 x; shift
  for x in "$@"; do [ "$x" = "$n" ] && return 0; done
  return 1
}

for n in "${names[@]}"; do has "$n" "${exported[@]}" || fail "does not export $n"; done
for f in "${imports[@]}"; do has "$f" "${imported[@]}" || fail "does not import $f"; done

if [ "${#headers[@]}" -gt 0 ]; then
  mapfile -t c_names < <(awk '/TEVRTP_C_BEGIN/ { on = 1 } /TEVRTP_C_END/ { on = 0 }
    on && /TEVRTP_API/ { if (match($0, /[A-Za-z_][A-Za-z0-9_]*[ \t]*\(/)) {
      s = substr($0, RSTART, RLENGTH); sub(/[ \t]*\($/, "", s); print s } }' "${headers[@]}")
  mapfile -t classes < <(sed -nE 's/^[ \t]*(class|struct)[ \t]+TEVRTP_API[ \t]+([A-Za-z_][A-Za-z0-9_]*).*/\2/p' "${headers[@]}")
  [ "${#c_names[@]}" -gt 0 ] || fail "no C-linkage function found in the headers"
  for n in "${c_names[@]}"; do has "$n" "${exported[@]}" || fail "does not export $n"; done
  msvc=0
  for sym in "${exported[@]}"; do
    has "$sym" "${c_names[@]}" && continue
    ok=0
    # MSVC-decorated member names: ?name@Class@@... or ??<operator>Class@@...
    if [[ $sym =~ ^\?(\?_?[0-9A-Z]|[A-Za-z_][A-Za-z0-9_]*@)([A-Za-z_][A-Za-z0-9_]*)@@ ]]; then
      has "${BASH_REMATCH[2]}" "${classes[@]}" && { msvc=$((msvc + 1)); continue; }
      fail "exports $sym, an MSVC name of no exported class"
      continue
    fi
    demangled=$("$cxxfilt" -n -- "$sym")
    for cls in "${classes[@]}"; do
      case "$demangled" in
        "$cls::"*|"vtable for $cls"|"typeinfo for $cls"|"typeinfo name for $cls") ok=1; break ;;
      esac
    done
    [ $ok = 1 ] || fail "exports $sym ($demangled), which no header marks"
  done
  [ "$msvc" -gt 0 ] || fail "exports no member under its MSVC name"
  echo "$(basename "$dll"): $msvc MSVC-decorated member names"
fi

[ $status = 0 ] && echo "$(basename "$dll"): ${#exported[@]} exports, needs ${needed[*]}"
exit $status
