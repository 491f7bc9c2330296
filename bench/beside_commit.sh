#!/usr/bin/env bash
# Runs a benchmark program of this tree beside the same program built at an earlier commit, in
# turn, so that both meet the same load: a figure with no peer of its own still reads as a ratio.
#
#   bench/beside_commit.sh COMMIT RUNS PROGRAM [ARGUMENT...]
#
# Builds PROGRAM in build-bench/ (configured as docs/performance.md configures it) and in a clone
# of this repository at COMMIT, build-bench-COMMIT/src/build-bench/; runs each RUNS times,
# alternating which goes first, with the arguments given; then prints for every benchmark its
# figures (real time, CPU time, each counter): the median over the runs on each side and this
# tree's over COMMIT's, with the load average before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 3 ]; then
  echo "usage: bench/beside_commit.sh COMMIT RUNS PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
commit="$(git rev-parse --short=8 "$1^{commit}")" runs="$2" program="$3"
shift 3

other="build-bench-$commit/src"
if [ ! -d "$other/.git" ]; then
  git clone -q --no-checkout . "$other"
  git -C "$other" checkout -q "$commit"
fi
for src in . "$other"; do
  cmake -S "$src" -B "$src/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C "$src/build-bench" "$program" >/dev/null
done

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
load_before="$(cut -d' ' -f1 /proc/loadavg)"
for ((i = 0; i < runs; ++i)); do
  order=(head "$commit")
  ((i % 2)) && order=("$commit" head)
  for side in "${order[@]}"; do
    tree=build-bench
    [ "$side" = head ] || tree="$other/build-bench"
    echo "== $side, run $((i + 1)) of $runs" >&2
    "$tree/bench/$program" "$@" --benchmark_out="$out/$side.$i.json" --benchmark_out_format=json >&2
  done
done
load_after="$(cut -d' ' -f1 /proc/loadavg)"

python3 - "$out" "$commit" "$runs" "$load_before" "$load_after" <<'PY'
import glob, json, statistics, sys
folder, commit, runs, before, after = sys.argv[1:]
standard = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "time_unit", "family_index", "per_family_instance_index", "aggregate_name", "aggregate_unit",
            "error_occurred", "error_message", "label"}
# figures[side][benchmark][figure] = one value per run: a benchmark's median aggregate when it
# repeats, its single iteration otherwise.
figures = {"head": {}, commit: {}}
order = []
for side in figures:
    for path in sorted(glob.glob(f"{folder}/{side}.*.json")):
        for b in json.load(open(path))["benchmarks"]:
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            if b.get("error_occurred"):
                continue
            name = b.get("run_name", b["name"])
            if name not in order:
                order.append(name)
            for key, value in b.items():
                if key in standard or not isinstance(value, (int, float)):
                    continue
                figures[side].setdefault(name, {}).setdefault(key, []).append(float(value))
print(f"this tree against {commit}: medians (and ranges) of {runs} runs each, load {before} before, {after} after")
width = max([len(n) for n in order] + [9])
print(f"{'benchmark':{width}} {'figure':20} {'this tree':>26} {commit:>26} {'ratio':>6}")
def cell(values):
    return f"{statistics.median(values):.4g} ({min(values):.4g} to {max(values):.4g})"
for name in order:
    here, there = figures["head"].get(name, {}), figures[commit].get(name, {})
    for key in here:
        if key not in there:
            continue
        a, b = statistics.median(here[key]), statistics.median(there[key])
        ratio = f"{a / b:6.2f}" if b else "     -"
        print(f"{name:{width}} {key:20} {cell(here[key]):>26} {cell(there[key]):>26} {ratio}")
PY
