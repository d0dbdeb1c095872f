#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/ and runs each target for a
# while. Not part of the test command: that one only replays the corpora.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET ...]
#
# SECONDS per target (default 60); TARGETs by name (reply_parsers, web_status,
# command_line, text_formats, panel_numbers; default: every
# tests/fuzz/fuzz_*.cpp). The repository's corpus tests/fuzz/corpus/<target>/
# seeds each run; what the fuzzer finds new goes to build-fuzz/corpus/<target>/,
# an input that crashes or breaks a check to build-fuzz/findings/<target>/
# (and the script then exits with an error). VARDIX_FUZZ_FORKS=N runs N
# fuzzing processes per target; VARDIX_BUILD_JOBS limits the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
# libFuzzer comes with clang's run-time libraries.
bash scripts/deps.sh clang libclang-rt-14-dev

seconds=60
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do
    n=$(basename "$f" .cpp)
    targets+=("${n#fuzz_}")
  done
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARDIX_FUZZ=ON -DVARDIX_TESTS=OFF -DVARDIX_BENCH=OFF >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build build-fuzz -j "${VARDIX_BUILD_JOBS:-$(nproc)}" --target "${build_targets[@]}"

export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  extra=()
  [ -n "${VARDIX_FUZZ_FORKS:-}" ] && extra+=("-fork=${VARDIX_FUZZ_FORKS}" "-ignore_crashes=0")
  echo "== fuzz_$t for ${seconds}s"
  if ! "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
       -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t/" "${extra[@]}" \
       "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t"; then
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (see build-fuzz/findings/)"
  exit 1
fi
echo "no findings"
