#!/usr/bin/env bash
# The wine wrapper ctest runs Windows programs through: it runs a program
# again only when wine itself failed (its loader crashed, or start.exe said
# it could not start the program), and otherwise passes the program's own
# output and status on, once. A stand-in `wine` on PATH plays each case.
#   check_wine_emulator.sh EMULATOR WORKDIR
set -uo pipefail
emulator=$1 work=$2
rm -rf "$work"; mkdir -p "$work/bin" "$work/prefix"
touch "$work/prefix/.tevrtp-ready"

# The stand-in fails the first FAIL_TIMES runs in the way FAIL_KIND names,
# then runs "the program", which prints a line and exits with PROGRAM_RC.
cat > "$work/bin/wine" <<'WINE'
#!/usr/bin/env bash
n=$(( $(cat "$COUNT_FILE" 2>/dev/null || echo 0) + 1 )); echo $n > "$COUNT_FILE"
if [ "$n" -le "$FAIL_TIMES" ]; then
  case $FAIL_KIND in
    start) printf 'Application could not be started, or no application associated with the specified file.\r\nShellExecuteEx failed: Internal error.\r\n\r\n'; exit 1 ;;
    loader) exit 139 ;;
    program) printf 'partial line\r\nShellExecuteEx failed: from the program\r\n'; exit 1 ;;
  esac
fi
printf 'program ran: %s\r\n' "$*"; exit "$PROGRAM_RC"
WINE
chmod +x "$work/bin/wine"

failures=0
# kind  fail_times  program_rc  expected: status  runs  wine failures noted  first stdout line
cases=(
  "start   1 0 0 2 1 program ran: t.exe --a"
  "start   2 3 3 3 2 program ran: t.exe --a"
  "loader  1 0 0 2 1 program ran: t.exe --a"
  "program 1 0 1 1 0 partial line"
  "none    0 5 5 1 0 program ran: t.exe --a"
  "start   6 0 1 6 6 -"
)
for c in "${cases[@]}"; do
  read -r kind times rc want_status want_runs want_noted want_out <<< "$c"
  count=$work/count; rm -f "$count" "$work/prefix.wine-crashes"
  out=$(PATH="$work/bin:$PATH" COUNT_FILE=$count FAIL_TIMES=$times FAIL_KIND=$kind PROGRAM_RC=$rc \
        "$emulator" "$work/prefix" t.exe --a 2>"$work/stderr")
  status=$?
  runs=$(cat "$count")
  first=$(printf '%s\n' "$out" | head -n 1)
  [ "$want_out" = "-" ] && want_out="Application could not be started, or no application associated with the specified file."
  if [ "$status" != "$want_status" ] || [ "$runs" != "$want_runs" ] || [ "$first" != "$want_out" ] ||
     printf '%s' "$out" | grep -q $'\r'; then
    echo "case '$c': status $status, runs $runs, first line '$first'" >&2
    failures=$((failures + 1))
  fi
  # Each failure of wine itself is noted for the stage's summary line.
  noted=$(cat "$work/prefix.wine-crashes" 2>/dev/null | wc -l)
  if [ "$noted" != "$want_noted" ]; then
    echo "case '$c': $noted wine failures noted, expected $want_noted" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] && echo "wine wrapper: ${#cases[@]} cases as expected"
exit $((failures != 0))
