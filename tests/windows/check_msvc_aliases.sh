#!/usr/bin/env bash
# The MSVC name generator on two small headers: a class whose members all
# have both names gives their aliases and a constructor shim; a class with a
# member that only the MSVC view declares fails the generation, naming it.
#   check_msvc_aliases.sh PYTHON SCRIPT CLANG WORKDIR
set -euo pipefail
python=$1 script=$2 clang=$3 work=$4
mkdir -p "$work"
status=0
fail() { echo "check_msvc_aliases: $*"; status=1; }

cat > "$work/paired.h" <<'H'
class __declspec(dllexport) Paired {
 public:
  Paired(int size);
  int Size() const;
  static long Count(unsigned char** const blocks);
};
H
cat > "$work/unpaired.h" <<'H'
class __declspec(dllexport) Unpaired {
 public:
  int Size() const;
#if defined(_MSC_VER)
  int OnlyForMsvc();
#endif
};
H

if "$python" "$script" --clang "$clang" --def "$work/paired.def" --shims "$work/paired.cpp" "$work/paired.h" \
    > "$work/paired.log" 2>&1; then
  for line in "??0Paired@@QAE@H@Z = tevrtp_msvc_constructor_0" "?Size@Paired@@QBEHXZ = _ZNK6Paired4SizeEv" \
              "?Count@Paired@@SAJQAPAE@Z = _ZN6Paired5CountEPPh"; do
    grep -qxF "  $line" "$work/paired.def" || fail "paired.def lacks '$line'"
  done
  grep -q 'return ::new (static_cast<void\*>(self)) Paired(a0);' "$work/paired.cpp" ||
    fail "no constructor shim returning the object"
else
  cat "$work/paired.log"
  fail "a fully paired class was refused"
fi

if "$python" "$script" --clang "$clang" --def "$work/unpaired.def" --shims "$work/unpaired.cpp" \
    "$work/unpaired.h" > "$work/unpaired.log" 2>&1; then
  fail "a member without a GCC counterpart was accepted"
else
  grep -q "no MSVC alias for Unpaired::OnlyForMsvc" "$work/unpaired.log" ||
    { cat "$work/unpaired.log"; fail "the refusal does not name the member"; }
fi

[ $status = 0 ] && echo "check_msvc_aliases: pairs found, the unpaired member refused"
exit $status
