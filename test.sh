#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and
# runs every test through CTest: once built with g++ and once with clang++
# (each compiler warns of what the other lets pass; warnings are errors in
# both), then the engine tests and the script engine's once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target
# for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install_deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# A compiler cache shared by every checkout on this machine: paths under the
# checkout are taken relative to it and the working folder is left out of
# the hash, so a fresh clone compiles only what changed since the last run.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-25G}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

echo "== formatting"
./scripts/check_format.sh

echo "== build and test (g++)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULON_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build and test (clang++)"
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULON_WERROR=ON -DTABULON_BENCH=OFF \
  -DTABULON_GUI_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build-clang -j "$jobs"
ctest --test-dir build-clang --output-on-failure -j "$jobs"

echo "== engine tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTABULON_SANITIZE=ON -DTABULON_ENGINE_ONLY=ON \
  -DTABULON_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== script engine tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# Scripts hand out object handles and call back into the program: their
# tests run once more with the sanitizers, built alone from a full
# configuration.
script_tests=(script_values_tests script_declaration_tests script_pascal_tests script_runtime_tests
  script_clike_tests script_basic_tests script_js_tests jsengine_tests scripting_host_tests scripting_repo_tests
  scripting_run_tests activescript_tests activescript_js_tests scripting_activescript_tests scripting_ras_tests
  scripting_appparams_tests scripting_mail_tests)
cmake -S . -B build-asan-script -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTABULON_SANITIZE=ON -DTABULON_WERROR=ON \
  "${launcher[@]}" >/dev/null
cmake --build build-asan-script -j "$jobs" --target "${script_tests[@]}"
for t in "${script_tests[@]}"; do
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$(find build-asan-script/tests -type f -name "$t" -perm -u+x | head -n 1)" --gtest_brief=1
done

# Runs fuzz target $2 built in folder $1 for the given seconds: seeds from
# the program's own writers when the target has a seed generator, then the
# inputs that once found faults (kept in the repository; new inputs go to
# the first folder only). An input runs in milliseconds; the time-out only
# catches hangs, and is long because a loaded machine can stall a process
# for seconds. An input that fails is kept under build-fuzz/artifacts, and
# the end of the run's output is shown.
run_fuzzer() {
  local dir=$1 name=$2
  local corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus" build-fuzz/artifacts
  if [ -x "$dir/${name}_seeds" ]; then "$dir/${name}_seeds" "$corpus"; fi
  local kept=()
  if [ -d "fuzz/corpus/$name" ]; then kept=("fuzz/corpus/$name"); fi
  echo "-- $name for ${seconds}s"
  if ! "$dir/$name" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$name-" "$corpus" "${kept[@]}" >"build-fuzz/$name.log" 2>&1; then
    tail -n 60 "build-fuzz/$name.log"
    echo "$name failed; the input is in build-fuzz/artifacts" >&2
    exit 1
  fi
  tail -n 5 "build-fuzz/$name.log"
}

echo "== fuzzing"
seconds=${TABULON_FUZZ_SECONDS:-12}
if compgen -G "fuzz/*_fuzz.cpp" >/dev/null; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULON_FUZZ=ON -DTABULON_ENGINE_ONLY=ON \
    -DTABULON_WERROR=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
  cmake --build build-fuzz -j "$jobs"
  for src in fuzz/*_fuzz.cpp; do run_fuzzer build-fuzz/fuzz "$(basename "$src" .cpp)"; done
fi
# Targets over the widget layers come with the clang build.
mkdir -p build-fuzz
for src in fuzz/gui/*_fuzz.cpp; do
  [ -e "$src" ] || continue
  run_fuzzer build-clang/fuzz/gui "$(basename "$src" .cpp)"
done

echo "== all tests passed"
