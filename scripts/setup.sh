#!/usr/bin/env bash
# Installs every Debian package Quillmarsh needs to build, test and run.
# Idempotent: packages already present are left alone, and the package
# lists are refreshed only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config python3 lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libboost1.81-dev libboost-program-options1.81-dev libboost-stacktrace1.81-dev
  libcivetweb-dev
  libpng-dev zlib1g-dev
  libglfw3-dev libglew-dev libftgl-dev libfreetype-dev
  libgl1-mesa-dev libglu1-mesa-dev
  xvfb xauth libx11-dev x11-apps xdotool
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

# The window's text font: Roboto Mono Bold (SIL Open Font License 1.1), taken
# from a pinned npm package and checked against its known checksum. The font
# is not kept in the repository; its licence goes beside it.
font_dir="$(cd "$(dirname "$0")/.." && pwd)/data/fonts"
font_file="$font_dir/RobotoMono-Bold.ttf"
font_package="@expo-google-fonts/roboto-mono@0.4.2"
font_package_sha256="c3107268606cc6a5dae023b4436af6b9bba9789a76f7cd4fe5a60d3987d5b63d"
font_sha256="92649d819cc4c20480b23a47aaa111769924eb31c66b6ecdcf6f573662558c83"
if [ -f "$font_file" ] && echo "$font_sha256  $font_file" | sha256sum -c --status; then
  :
else
  echo "Fetching $font_package"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "$font_package" >/dev/null)
  tarball="$(ls "$work"/*.tgz)"
  if ! echo "$font_package_sha256  $tarball" | sha256sum -c --status; then
    echo "Error. $font_package does not match its pinned checksum." >&2
    exit 1
  fi
  tar -xzf "$tarball" -C "$work" package/700Bold/RobotoMono_700Bold.ttf package/LICENSE_FONT
  mkdir -p "$font_dir"
  cp "$work/package/LICENSE_FONT" "$font_dir/RobotoMono-OFL.txt"
  cp "$work/package/700Bold/RobotoMono_700Bold.ttf" "$font_file.tmp"
  mv "$font_file.tmp" "$font_file"
  rm -rf "$work"
  trap - EXIT
fi
