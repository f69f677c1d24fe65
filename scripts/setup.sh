#!/usr/bin/env bash
# Installs every Debian package Quillmarsh needs to build, test and run.
# Idempotent: packages already present are left alone, and the package
# lists are refreshed only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libboost1.81-dev libboost-program-options1.81-dev libboost-stacktrace1.81-dev
  libcivetweb-dev
  libpng-dev zlib1g-dev
  libglfw3-dev libglew-dev libftgl-dev libfreetype-dev
  libgl1-mesa-dev libglu1-mesa-dev
  xvfb xauth libx11-dev
  fonts-dejavu-core
  chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
