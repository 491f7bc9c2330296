#!/usr/bin/env bash
# Runs each libFuzzer target for a while: fuzz/run.sh [seconds per target] [target...]
# Builds the targets with clang into build-fuzz/ (installing clang from Debian when missing),
# starts each from the seeds the project's writers make (and the kept files of fuzz/seeds/<target>/,
# with the words of fuzz/dicts/<target>.dict where there is one), and saves any crashing input under
# fuzz/crashes/<target>/, where ./test.sh replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
shift || true
# Every entry of the table in entries.cpp.
mapfile -t all < <(sed -n 's/^ *{"\([a-z0-9_]*\)", [a-z0-9_]*, [a-z0-9_]*_seeds},.*/\1/p' fuzz/entries.cpp)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all[@]}"); fi

bash deps/install.sh
if ! command -v clang++ >/dev/null; then
  apt-get install -y --no-install-recommends clang
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DFH_FUZZ=ON -DFH_BUILD_TESTS=OFF -DFH_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_seeds $(printf 'fuzz_%s ' "${targets[@]}")

work="build-fuzz/fuzz/work"
mkdir -p "$work"
export PLATFORM_BACKEND=headless PLATFORM_REGISTRY=memory TMPDIR="$(mktemp -d)"
trap 'rm -rf "$TMPDIR"' EXIT
build-fuzz/fuzz/fuzz_seeds "$work/seeds"
status=0
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus/$t" "fuzz/crashes/$t"
  echo "== $t for ${seconds}s"
  # Image headers may ask for pictures of up to 4 GiB: the pixels are allocated zeroed and only
  # touched where data arrives, so the resident limit still catches real growth.
  extra=()
  case "$t" in image_file | image_pak) extra=(-malloc_limit_mb=4200) ;; esac
  if [ -f "fuzz/dicts/$t.dict" ]; then extra+=(-dict="fuzz/dicts/$t.dict"); fi
  kept=()
  if [ -d "fuzz/seeds/$t" ]; then kept=("fuzz/seeds/$t"); fi
  build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${extra[@]}" \
      -artifact_prefix="fuzz/crashes/$t/" "$work/corpus/$t" "$work/seeds/$t" "${kept[@]}" || status=1
done
exit $status
