#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ and runs each, starting from its seed corpus
# fuzz/corpus/<target>/, for the given seconds (60 when not given). New inputs the fuzzer
# keeps go to build-fuzz/corpus/<target>/, so the committed corpus stays as it is. A crash,
# a leak, a broken promise of a reader, a unit slower than the target's timeout or memory
# over its limit leaves the input in build-fuzz/findings/ and makes the script fail.
#   bash scripts/fuzz.sh [seconds-per-target [target...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(exif tiff media datepattern placeholders settings picture)

bash scripts/deps.sh --fuzz
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DKESTRUNE_FUZZ=ON -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz --target kestrune_fuzzers

failed=()
for target in "${targets[@]}"; do
  # Seconds a single input may take, and memory in MB. The readers of EXIF blocks, names
  # and settings take milliseconds; pictures of up to 400 megapixels are decoded. Picture
  # inputs may grow to a megabyte from the first run on (no slow growth of the limit): the
  # costly kinds (a progressive JPEG of thousands of scans is some hundred kilobytes) lie
  # far beyond the few kilobytes the seeds start at.
  timeout=1 rss=2048 extra=()
  case "$target" in
    settings) timeout=2 ;;
    picture) timeout=10 rss=4096 extra=(-close_fd_mask=2 -max_len=1048576 -len_control=0) ;;  # the image decoders talk on stderr
  esac
  mkdir -p "build-fuzz/corpus/$target" build-fuzz/findings
  log="build-fuzz/findings/$target.log"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_QPA_PLATFORM=offscreen \
      "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb="$rss" \
      -detect_leaks=1 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" "${extra[@]}" \
      "build-fuzz/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    echo "$target: ${runs:-?} inputs in $seconds s, no finding"
  else
    echo "$target: FINDING, log in $log"
    tail -n 60 "$log"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}"
  exit 1
fi
