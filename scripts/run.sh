#!/usr/bin/env bash
# Installs what is missing, builds Kestrune and starts it (on a folder or file, if given).
set -euo pipefail
# The program starts where it was asked for, so a relative folder or file names what it
# names for the caller.
here=$PWD
cd "$(dirname "$0")/.."
top=$PWD
bash scripts/deps.sh
# A compiler cache, where one is installed, makes rebuilds of other checkouts quick.
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_SANITIZE=OFF -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build build --target kestrune
cd "$here"
exec "$top/build/app/kestrune" "$@"
