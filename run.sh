#!/usr/bin/env bash
# Builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash deps/install.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ ! -x build/app/fernhollow ]; then
  echo "The game itself is not built yet: only the libraries and their tests exist so far."
  exit 0
fi
exec build/app/fernhollow "$@"
