#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and benchmarking need.
# Only asks apt when something is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libbenchmark-dev
  libcurl4-openssl-dev
  qt6-base-dev
  xdg-utils file  # the dialog shows chosen files with xdg-open, which asks file for their type
  xvfb xauth  # a virtual display for the tests of the windows runs show; xvfb-run needs xauth
  fonts-dejavu-core fontconfig  # the dialog's text: without a font every label is a row of boxes
  locales  # sources of a decimal-comma locale, compiled by a test of the numbers runs write
  libalglib-dev
  libfftw3-dev libgsl-dev
  clang libclang-rt-14-dev
  python3 python3-numpy python3-scipy
  libmseed-dev mseed2sac
  zlib1g-dev
  libblas-dev liblapack-dev libboost-math-dev python3-mpmath
  libopenblas-dev libopenblas-pthread-dev
  libpng-dev libjpeg62-turbo-dev libtiff-dev
  pngcheck python3-pil imagemagick netpbm libjpeg-turbo-progs libtiff-tools
  giflib-tools ghostscript
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# A machine whose fonts came with its image may lack their cache: the
# toolkit then finds no font and draws boxes.
if command -v fc-list > /dev/null && [ -z "$(fc-list 2>/dev/null | head -n 1)" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo fc-cache -f > /dev/null 2>&1 || true
fi
