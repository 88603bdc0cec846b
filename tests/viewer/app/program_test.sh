#!/usr/bin/env bash
# Starts the program itself: without a display (and without asking to run
# off screen or without a person) it says so and ends with status 1; a
# command-line file that cannot be opened ends it with a non-zero status
# and the error on standard error (off screen, and with
# TABULON_NONINTERACTIVE=1); under an X server (Xvfb, when installed) it
# opens a sample file in a window titled after it, and the main-window
# tests, screenshot included, pass on the X platform too.
# Usage: program_test.sh TABULON WRITE_SAMPLE_CDS VIEWER_MAIN_TESTS WORKDIR
set -uo pipefail
tabulon=$1 write_sample=$2 main_tests=$3 work=$4
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# No display: with a file or without one, the program ends at once.
# A file that cannot be opened: offscreen, and with TABULON_NONINTERACTIVE=1
# (with or without a display).
printf 'not a data packet' >"$work/bad.cds"
# expect_failure LABEL FILE EXPECTED-IN-STDERR ENV-ARGS...  (FILE may be "")
expect_failure() {
  local label=$1 file=$2 expected=$3
  shift 3
  out=$(env "$@" timeout 30 "$tabulon" ${file:+"$file"} 2>"$work/stderr")
  status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then fail "$label: status $status"; fi
  grep -qF "$expected" "$work/stderr" && grep -q "^tabulon: " "$work/stderr" ||
    fail "$label: stderr was: $(cat "$work/stderr")"
  [ -z "$out" ] || fail "$label: wrote to standard output: $out"
  if [ "$expected" = "no display" ] && [ "$status" -ne 1 ]; then fail "$label: status $status, not 1"; fi
}
no_display=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u TABULON_NONINTERACTIVE)
expect_failure no-display /nonexistent.cds "no display" "${no_display[@]}"
expect_failure no-display-no-file "" "no display" "${no_display[@]}"
expect_failure no-display-xcb "" "no display" "${no_display[@]}" QT_QPA_PLATFORM=xcb
expect_failure missing-no-display-noninteractive /nonexistent.cds /nonexistent.cds "${no_display[@]}" \
  TABULON_NONINTERACTIVE=1
expect_failure missing-noninteractive /nonexistent.cds /nonexistent.cds TABULON_NONINTERACTIVE=1 QT_QPA_PLATFORM=offscreen
expect_failure missing-offscreen /nonexistent.cds /nonexistent.cds -u DISPLAY -u TABULON_NONINTERACTIVE QT_QPA_PLATFORM=offscreen
expect_failure not-a-packet "$work/bad.cds" "tabulon: " TABULON_NONINTERACTIVE=1 QT_QPA_PLATFORM=offscreen

# Under a real X server.
if command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null; then
  "$write_sample" "$work/sample.cds" || fail "sample file not written"
  cat >"$work/under_x.sh" <<'INNER'
#!/usr/bin/env bash
# Runs inside xvfb-run: the program shows its window, then the GUI tests run
# on the X platform.
tabulon=$1 main_tests=$2 file=$3
QT_QPA_PLATFORM=xcb "$tabulon" "$file" &
pid=$!
title=""
for _ in $(seq 1 100); do
  title=$(xwininfo -root -tree | grep -F "\"Просмотр файлов: $file\"")
  [ -n "$title" ] && break
  sleep 0.1
done
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
[ -n "$title" ] || { echo "no window titled after $file"; exit 1; }
echo "window: $title"
QT_QPA_PLATFORM=xcb "$main_tests" --gtest_brief=1
INNER
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/under_x.sh" "$tabulon" "$main_tests" "$work/sample.cds" ||
    fail "under an X server"
else
  echo "xvfb-run or xwininfo missing: the X server part is skipped"
fi

[ "$failures" -eq 0 ] || exit 1
echo "program tests passed"
