#!/usr/bin/env bash
# Installs what is needed, builds the game and starts it from bin/.
# Any arguments are handed to the game (try --help).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target quillmarsh
cd bin
exec ./quillmarsh "$@"
