#!/usr/bin/env bash
# The layout reader on a small header: a polymorphic class and one derived
# from it, a record with bit-fields and an empty class. Each record's size,
# alignment and table pointer, and only each record's own fields (not its
# base's), with the bits of a bit-field, must come out as the Microsoft ABI
# of the architecture lays them out; a forward declaration is no record.
#   check_msvc_layouts.sh PYTHON SCRIPT CLANG ARCH WORKDIR
set -euo pipefail
python=$1 script=$2 clang=$3 arch=$4 work=$5
mkdir -p "$work"
status=0
fail() { echo "check_msvc_layouts: $*"; status=1; }

cat > "$work/records.h" <<'H'
#include <stdint.h>
class Base {
 public:
  virtual ~Base();
 protected:
  char* m_data;
  int m_size;
};
class Derived : public Base {
 public:
  short m_extra;
};
struct Bits {
  uint8_t head;
  uint32_t low : 5;
  uint32_t high : 27;
};
class Empty {
 public:
  static int Count();
};
H

case "$arch" in
  i686) expected=('{"Base", 12, 4, 0}' '{"Derived", 16, 4, 0}' '{"Base", "m_data", 32, -1}' '{"Base", "m_size", 64, -1}'
                  '{"Derived", "m_extra", 96, -1}') ;;
  # The Microsoft ABI never places a derived class's fields in its base's
  # tail padding: on x64 m_extra follows all 24 bytes of Base.
  x86_64) expected=('{"Base", 24, 8, 0}' '{"Derived", 32, 8, 0}' '{"Base", "m_data", 64, -1}' '{"Base", "m_size", 128, -1}'
                    '{"Derived", "m_extra", 192, -1}') ;;
  *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac
expected+=('{"Bits", 8, 4, -1}' '{"Empty", 1, 1, -1}' '{"Bits", "head", 0, -1}' '{"Bits", "low", 32, 36}'
           '{"Bits", "high", 37, 63}')

if "$python" "$script" --clang "$clang" --target "$arch-pc-windows-msvc" --out "$work/records.inc" \
    "$work/records.h" > "$work/records.log" 2>&1; then
  for line in "${expected[@]}"; do
    grep -qF "  $line" "$work/records.inc" || fail "records.inc lacks '$line'"
  done
  [ "$(grep -c '^  {' "$work/records.inc")" = "${#expected[@]}" ] ||
    fail "records.inc has other entries than the ${#expected[@]} expected (a base's field counted twice?)"
else
  cat "$work/records.log"
  fail "the layouts of a plain header were refused"
fi

# A forward declaration is no record of the header's own.
printf 'class Declared;\nstruct Defined { int x; };\n' > "$work/late.h"
if "$python" "$script" --clang "$clang" --target "$arch-pc-windows-msvc" --out "$work/late.inc" \
    "$work/late.h" > "$work/late.log" 2>&1; then
  grep -qF '  {"Defined", 4, 4, -1}' "$work/late.inc" || fail "late.inc lacks Defined"
else
  cat "$work/late.log"
  fail "a forward declaration made the generation fail"
fi

[ $status = 0 ] && echo "check_msvc_layouts: sizes, table pointers, own fields and bit-fields as expected"
exit $status
