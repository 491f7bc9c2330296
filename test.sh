#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests; the
# long road through the game (tours, demo replays, the whole game: thousands of drawn frames) runs
# from an optimised tree of the game's test program beside it.
set -euo pipefail
cd "$(dirname "$0")"
bash deps/install.sh --tests
export LC_ALL=C.UTF-8 TZ=UTC
# FH_UNITY=ON compiles in batches: a cold build costs two fifths of the CPU time, a one-file change
# more (CI sets it).
# Benchmarks time nothing under sanitizers: a Release tree builds them (see the README).
# FH_WERROR=ON makes every warning an error (CI sets it).
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFH_SANITIZE=ON -DFH_UNITY="${FH_UNITY:-OFF}" \
      -DFH_WERROR="${FH_WERROR:-OFF}" -DFH_BUILD_BENCH=OFF >/dev/null
cmake --build build-test -j"$(nproc)"
# The long road's tree is optimised to play fast, not to be timed: -O1 compiles in two thirds of
# -O3's time and plays the road an eighth slower.
cmake -S . -B build-test-opt -G Ninja -DCMAKE_BUILD_TYPE=Release -DFH_UNITY="${FH_UNITY:-OFF}" \
      -DFH_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
      -DFH_WERROR="${FH_WERROR:-OFF}" >/dev/null
cmake --build build-test-opt -j"$(nproc)" --target game_main_tests
# Tests never touch the user's real folders.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export PLATFORM_BACKEND=headless SDL_AUDIODRIVER=dummy
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
status=0
ctest --test-dir build-test --output-on-failure -j"$(nproc)" --timeout 600 -LE long_road "$@" || status=$?
ctest --test-dir build-test-opt --output-on-failure -j"$(nproc)" --timeout 600 -L long_road "$@" || status=$?
exit "$status"
