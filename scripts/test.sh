#!/usr/bin/env bash
# Installs what is missing, builds Kestrune and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors), and runs the whole test suite.
#   bash scripts/test.sh [--under-load]
# --under-load then runs the widget tests a second time while a load generator keeps every
# core busy: what a test asserts must not depend on how fast the machine is.
set -euo pipefail
cd "$(dirname "$0")/.."
under_load=false
[ "${1:-}" = "--under-load" ] && under_load=true
bash scripts/deps.sh --test
# A compiler cache, where one is installed, makes rebuilds of other checkouts quick.
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRUNE_SANITIZE=ON -DKESTRUNE_WERROR=ON \
  -DBUILD_TESTING=ON "${launcher[@]}" >/dev/null
cmake --build build-tests
cd build-tests
ctest --output-on-failure --timeout 600 -j2

if $under_load; then
  cores=$(nproc)
  echo "Running the widget tests again with $cores cores kept busy"
  stress-ng --cpu "$cores" --cpu-method matrixprod --timeout 3600s --quiet &
  load=$!
  trap 'kill "$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true' EXIT
  ctest --output-on-failure --timeout 1200 -j2 -L gui
fi
