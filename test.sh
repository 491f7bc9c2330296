#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"
bash deps/install.sh
export LC_ALL=C.UTF-8 TZ=UTC
# FH_UNITY=ON compiles in batches: a cold build costs far less, a one-file change more (CI sets it).
# Benchmarks time nothing under sanitizers: a Release tree builds them (see the README).
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFH_SANITIZE=ON -DFH_UNITY="${FH_UNITY:-OFF}" \
      -DFH_BUILD_BENCH=OFF >/dev/null
cmake --build build-test -j"$(nproc)"
# Tests never touch the user's real folders.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export PLATFORM_BACKEND=headless SDL_AUDIODRIVER=dummy
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
ctest --test-dir build-test --output-on-failure -j"$(nproc)" --timeout 600 "$@"
