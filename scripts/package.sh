#!/usr/bin/env bash
# Installs what is missing, builds Kestrune for release in build-package/ and makes the
# Debian package there (build-package/kestrune_<version>-1_<arch>.deb). Extra arguments go
# to CMake, e.g. -DKESTRUNE_HELP_SITE_HOST=help.example.org to open the help on a web site.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --package
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_SANITIZE=OFF \
  -DBUILD_TESTING=OFF "${launcher[@]}" "$@" >/dev/null
cmake --build build-package
rm -f build-package/kestrune_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/kestrune_*.deb)
echo "Built $deb"
echo "Install it with: sudo apt-get install ./$deb"
