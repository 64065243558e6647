#!/usr/bin/env bash
# The MSVC name generator on two small headers: a class whose members all
# have both names gives their aliases, a constructor shim and the closure of
# its default constructor (which takes a default argument); a class with a
# member that only the MSVC view declares fails the generation, naming it.
# The expected names are those clang itself emits for the class when it
# defines it for the architecture's -windows-msvc and -w64-mingw32 targets.
#   check_msvc_aliases.sh PYTHON SCRIPT CLANG ARCH WORKDIR
set -euo pipefail
python=$1 script=$2 clang=$3 arch=$4 work=$5
mkdir -p "$work"
status=0
fail() { echo "check_msvc_aliases: $*"; status=1; }

cat > "$work/paired.h" <<'H'
class __declspec(dllexport) Paired {
 public:
  Paired(int size = 4);
  int Size() const;
  static long __cdecl Count(unsigned char** const blocks);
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

case "$arch" in
  i686) expected=("??0Paired@@QAE@H@Z = tevrtp_msvc_constructor_0" "??_FPaired@@QAEXXZ = tevrtp_msvc_closure_1"
                  "?Size@Paired@@QBEHXZ = _ZNK6Paired4SizeEv" "?Count@Paired@@SAJQAPAE@Z = _ZN6Paired5CountEPPh")
        member_cc='__attribute__((thiscall)) ' ;;
  x86_64) expected=("??0Paired@@QEAA@H@Z = tevrtp_msvc_constructor_0" "??_FPaired@@QEAAXXZ = tevrtp_msvc_closure_1"
                    "?Size@Paired@@QEBAHXZ = _ZNK6Paired4SizeEv" "?Count@Paired@@SAJQEAPEAE@Z = _ZN6Paired5CountEPPh")
          member_cc='' ;;
  *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac

if "$python" "$script" --clang "$clang" --arch "$arch" --def "$work/paired.def" --shims "$work/paired.cpp" \
    "$work/paired.h" > "$work/paired.log" 2>&1; then
  for line in "${expected[@]}"; do
    grep -qxF "  $line" "$work/paired.def" || fail "paired.def lacks '$line'"
  done
  [ "$(grep -c ' = ' "$work/paired.def")" = "${#expected[@]}" ] || fail "paired.def has other names than the four"
  grep -qF "extern \"C\" ${member_cc}void* tevrtp_msvc_constructor_0(Paired* self, int a0)" "$work/paired.cpp" ||
    fail "no constructor shim of the member calling convention"
  grep -q 'return ::new (static_cast<void\*>(self)) Paired(a0);' "$work/paired.cpp" ||
    fail "no constructor shim returning the object"
  grep -qF "extern \"C\" ${member_cc}void tevrtp_msvc_closure_1(Paired* self)" "$work/paired.cpp" &&
    grep -q '::new (static_cast<void\*>(self)) Paired();' "$work/paired.cpp" ||
    fail "no closure building the object with its default arguments"
else
  cat "$work/paired.log"
  fail "a fully paired class was refused"
fi

if "$python" "$script" --clang "$clang" --arch "$arch" --def "$work/unpaired.def" --shims "$work/unpaired.cpp" \
    "$work/unpaired.h" > "$work/unpaired.log" 2>&1; then
  fail "a member without a GCC counterpart was accepted"
else
  grep -q "no MSVC alias for Unpaired::OnlyForMsvc" "$work/unpaired.log" ||
    { cat "$work/unpaired.log"; fail "the refusal does not name the member"; }
fi

[ $status = 0 ] && echo "check_msvc_aliases: pairs found, the unpaired member refused"
exit $status
