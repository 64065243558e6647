#!/usr/bin/env bash
# Runs a Windows program under wine for ctest: wine-emulator.sh PREFIX PROGRAM ARGS...
# Creates the wine prefix on first use (once, even when ctest starts many
# programs at a time), keeps wine's own diagnostics and install dialogs out,
# and turns the program's CR LF line ends into LF so that ctest and
# gtest_discover_tests read its output as they read a native program's.
set -uo pipefail
prefix=$1; shift

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/.tevrtp-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.tevrtp-ready" ]; then
      timeout 300 wineboot -i >/dev/null 2>&1 && timeout 120 wineserver -w &&
        touch "$prefix/.tevrtp-ready"
    fi
  ) 9>"$prefix.lock"
  [ -f "$prefix/.tevrtp-ready" ] || { echo "wine prefix $prefix could not be created" >&2; exit 125; }
fi

# Status 139 is wine's own loader dying of SIGSEGV in its Unix part, which
# wine 8 does now and then at process exit when many wine processes run at
# once (a Windows program's crash ends with its exception code instead, e.g.
# 5 for an access violation). The program's verdict is unknown then, so it
# runs again, up to five more times, each after a pause that grows (the
# crashes come in bursts under load); every other status is the program's. Only the
# output of the attempt that counts is passed on, so that a test list is
# never read twice. The output goes through files, not straight to ctest:
# wine's service processes, started by whichever program comes first,
# inherit its standard handles and outlive it, and a pipe they held open
# would keep ctest waiting for its end.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
attempts=6
# The same holds when wine could not start the program at all under load:
# its loader falls back to start.exe, which writes "Application could not
# be started ..." and "ShellExecuteEx failed: ..." to standard output, not
# standard error, and exits. The program never ran when those two lines
# are all there is on standard output.
start_failure='^(Application could not be started|ShellExecuteEx failed)'
wine_failed() {
  [ "$status" = 139 ] && return 0
  [ "$status" != 0 ] || return 1
  grep -q "ShellExecuteEx failed" "$out" "$err" || return 1
  ! tr -d '\r' < "$out" | grep -Ev "$start_failure" | grep -q .
}
for attempt in $(seq 1 $attempts); do
  wine "$@" > "$out" 2> "$err"
  status=$?
  wine_failed || break
  echo "wine-emulator: wine itself failed (status $status), attempt $attempt of $attempts" >&2
  echo "$*" >> "$prefix.wine-crashes"
  [ "$attempt" -lt "$attempts" ] && sleep "$attempt"
done
tr -d '\r' < "$out"
tr -d '\r' < "$err" >&2
exit "$status"
