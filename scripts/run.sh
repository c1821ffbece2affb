#!/usr/bin/env bash
# Installs what is missing, builds Kestrune and starts it (on a folder or file, if given).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_SANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target kestrune
exec build/app/kestrune "$@"
