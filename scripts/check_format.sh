#!/usr/bin/env bash
# Fails, showing where, when tracked C++ files differ from what clang-format
# makes of them under the project's .clang-format; with `--fix` it formats
# them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--fix" ]; then
  git ls-files -z -- '*.h' '*.cpp' | xargs -0 -P "$(nproc)" -n 20 clang-format -i --style=file
  exit 0
fi
report=$(git ls-files -z -- '*.h' '*.cpp' |
  xargs -0 -P "$(nproc)" -n 20 clang-format --style=file --dry-run -Werror 2>&1 || true)
if [ -n "$report" ]; then
  echo "$report" | grep 'error:' | head -n 40 >&2
  echo "Some files are not formatted: run scripts/check_format.sh --fix" >&2
  exit 1
fi
