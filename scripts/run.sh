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
# The tick walks tables of thousands of creatures and their watches, spread
# over the heap: on 2 MB pages far fewer of those reads miss the address
# cache. glibc then asks the kernel for transparent huge pages for its heap;
# where the kernel offers none this changes nothing.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1"
exec ./quillmarsh "$@"
