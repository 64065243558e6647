#!/usr/bin/env bash
# Fails when the shared library exports a name outside the allowed set, or
# misses one of the C-linkage functions it must export.
set -euo pipefail
lib=$1 allowed=$2
status=0

mapfile -t c_names < <(awk '$1 == "C" { print $2 }' "$allowed")
mapfile -t classes < <(awk '$1 == "class" { print $2 }' "$allowed")
mapfile -t exported < <(nm -D --defined-only "$lib" | awk '{ print $3 }')

for name in "${c_names[@]}"; do
  found=0
  for sym in "${exported[@]}"; do [ "$sym" = "$name" ] && found=1; done
  [ $found = 1 ] || { echo "missing export: $name"; status=1; }
done

for sym in "${exported[@]}"; do
  [ -z "$sym" ] && continue
  ok=0
  for name in "${c_names[@]}"; do [ "$sym" = "$name" ] && ok=1; done
  if [ $ok = 0 ]; then
    demangled=$(printf '%s' "$sym" | c++filt)
    for cls in "${classes[@]}"; do
      case "$demangled" in
        "$cls::"*|"vtable for $cls"|"typeinfo for $cls"|"typeinfo name for $cls") ok=1 ;;
      esac
    done
  fi
  [ $ok = 1 ] || { echo "unexpected export: $sym ($(printf '%s' "$sym" | c++filt))"; status=1; }
done

[ $status = 0 ] && echo "exports ok: ${#exported[@]} names"
exit $status
