#!/usr/bin/env bash
# Builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash deps/install.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
# The staged run folder: the executable beside "main.pak", "xml.pak" and the loose files.
if [ ! -x build/game/fernhollow ]; then
  echo "The game itself is not built yet: only the libraries, the data in build/game and the tests exist so far."
  exit 0
fi
cd build/game
exec ./fernhollow "$@"
