#!/usr/bin/env bash
# The program given a file that holds no data packet on its command line:
# a named pipe, a folder, an empty file, a file without read rights and a
# 2 GiB sparse file that cannot be a packet each end it within a second
# with status 1 and the reason on standard error (off screen, as the tests
# run without a display).
# Usage: program_files_test.sh TABULON
set -uo pipefail
tabulon=$1
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkfifo "$work/pipe.cds"
mkdir "$work/folder.cds"
: >"$work/empty.cds"
printf '<DATAPACKET/>' >"$work/locked.cds"
chmod 000 "$work/locked.cds"
truncate -s 2147483647 "$work/sparse.cds"

# expect_refused LABEL FILE EXPECTED-IN-STDERR [COMMAND-PREFIX...]
expect_refused() {
  local label=$1 file=$2 expected=$3
  shift 3
  local start elapsed status
  start=$(date +%s%N)
  "$@" env -u DISPLAY -u WAYLAND_DISPLAY -u TABULON_NONINTERACTIVE QT_QPA_PLATFORM=offscreen \
    timeout 10 "$tabulon" "$file" >"$work/stdout" 2>"$work/stderr"
  status=$?
  elapsed=$((($(date +%s%N) - start) / 1000000))
  [ "$status" -eq 1 ] || fail "$label: status $status, not 1"
  [ "$elapsed" -lt 1000 ] || fail "$label: ended after $elapsed ms"
  grep -qF "tabulon: $expected" "$work/stderr" || fail "$label: stderr was: $(cat "$work/stderr")"
  [ ! -s "$work/stdout" ] || fail "$label: wrote to standard output: $(cat "$work/stdout")"
  echo "$label: status $status after $elapsed ms"
}

expect_refused pipe "$work/pipe.cds" \
  "Cannot open file \"$work/pipe.cds\". It is a named pipe (FIFO), not a regular file."
expect_refused folder "$work/folder.cds" "Cannot open file \"$work/folder.cds\". It is a folder, not a file."
expect_refused empty "$work/empty.cds" "File \"$work/empty.cds\" is empty."
expect_refused sparse "$work/sparse.cds" "Mismatch in datapacket."
# Root reads any file: it runs without the capabilities that allow that.
# (The reason's words come from Qt's translations.)
without_override=()
[ "$(id -u)" -ne 0 ] || without_override=(setpriv --bounding-set=-dac_override,-dac_read_search)
if "${without_override[@]}" cat "$work/locked.cds" >/dev/null 2>&1; then
  echo "locked: skipped (the file is readable here)"
else
  expect_refused locked "$work/locked.cds" "Cannot open file \"$work/locked.cds\". " "${without_override[@]}"
fi

[ "$failures" -eq 0 ] || exit 1
echo "program file tests passed"
