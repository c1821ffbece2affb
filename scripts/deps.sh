#!/usr/bin/env bash
# Installs the Debian 12 packages Kestrune needs to build, run and test (--test),
# package (--package) or fuzz (--fuzz), when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-image-formats-plugins qt6-qpa-plugins libexif-dev libmpv-dev libjpeg62-turbo-dev libavformat-dev libheif-dev
  libqt6opengl6-dev
  fonts-dejavu-core
)
case "${1:-}" in
  --test) packages+=(xvfb xauth weston qt6-wayland libgl1-mesa-dri libegl-mesa0 imagemagick ffmpeg libheif-examples desktop-file-utils appstream exfat-fuse exfatprogs stress-ng) ;;  # the video test runs under Xvfb and weston on Mesa's software GL and looks at ImageMagick's screenshots; ffmpeg and heif-enc make test videos and pictures; exFAT for the rename tests; the install test validates; stress-ng loads the machine for the second run
  --package) packages+=(dpkg-dev file) ;;                                # cpack's dpkg-shlibdeps
  --fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;                      # libFuzzer and the sanitizers
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
