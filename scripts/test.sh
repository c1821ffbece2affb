#!/usr/bin/env bash
# Installs what is missing, builds Kestrune and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRUNE_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-tests
cd build-tests
ctest --output-on-failure --timeout 600 -j2
