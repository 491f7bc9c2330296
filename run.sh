#!/usr/bin/env bash
# Builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash deps/install.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
# The staged run folder: the executable beside "main.pak", "xml.pak" and the loose files.
if [ ! -x build/game/fernhollow ]; then
  echo "build/game/fernhollow was not built; see the build output above." >&2
  exit 1
fi
cd build/game
# A real window: the SDL back-end, whatever the calling shell chose for tests.
unset PLATFORM_BACKEND
exec ./fernhollow "$@"
