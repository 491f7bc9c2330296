#!/usr/bin/env bash
# Checks what ./run.sh builds without building it, and that a built tree's staged game starts:
#  1. the run script's tree (tools/run_tree.sh's options, configured in a scratch folder) defines
#     no test program, benchmark or fuzz target, and its stages need none: no step of theirs
#     compiles a file of tests/, bench/ or fuzz/, links one of their objects, or links the test,
#     benchmark or fuzzing libraries;
#  2. the staged game of TREE (default build-test, CI's tree) starts headless to its first screen
#     and quits by itself, from a copy of the run folder.
# Usage: tools/check_run_tree.sh [TREE]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/run_tree.sh
source_dir="$PWD"
tree="${1:-build-test}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "check_run_tree: $*" >&2
  exit 1
}

# ---- 1. the run tree's steps ----
run_tree="$scratch/run-tree"
if ! cmake -S . -B "$run_tree" "${FH_RUN_CMAKE_OPTIONS[@]}" >"$scratch/configure.log" 2>&1; then
  cat "$scratch/configure.log" >&2
  fail "the run tree does not configure"
fi
targets=()
for stage in "${FH_RUN_STAGES[@]}"; do
  read -r -a stage_targets <<<"${stage#*:}"
  targets+=("${stage_targets[@]}")
done
# "ninja -n" cannot list them: the build files' own check of the source globs is due in every
# run, and a dry run stops after it. On a tree never built, every input of the stages' targets
# (sources, objects, batches, libraries, programs, data) and every command is a step to run.
ninja -C "$run_tree" -t inputs "${targets[@]}" >"$scratch/inputs"
ninja -C "$run_tree" -t commands "${targets[@]}" >"$scratch/commands"
ninja -C "$run_tree" -t targets all >"$scratch/all"
[ -s "$scratch/commands" ] || fail "the run tree's stages (${targets[*]}) have no steps"

# Programs the run tree defines, and those its stages link.
sed -n 's/^\(.*\): [A-Z]*_EXECUTABLE_LINKER__.*/\1/p' "$scratch/all" | sort >"$scratch/programs"
printf '%s\n' "${targets[@]}" | cat - "$scratch/inputs" | sed "s|^$run_tree/||" | sort -u >"$scratch/needed"
comm -12 "$scratch/programs" "$scratch/needed" >"$scratch/linked"

test_like='(^|/)(tests|bench|fuzz)/'
bad=$(grep -E "$test_like" "$scratch/programs" || true)
[ -z "$bad" ] || fail "the run tree defines test, benchmark or fuzz programs:"$'\n'"$bad"
bad=$(grep -E "^($source_dir|$run_tree)/(tests|bench|fuzz)/|^(tests|bench|fuzz)/" "$scratch/inputs" || true)
[ -z "$bad" ] || fail "the run tree's stages need files of tests/, bench/ or fuzz/:"$'\n'"$bad"
# A batch compiles the files it includes.
while IFS= read -r batch; do
  bad=$(grep -E "^#include \"$source_dir/(tests|bench|fuzz)/" "$batch" || true)
  [ -z "$bad" ] || fail "$batch compiles files of tests/, bench/ or fuzz/:"$'\n'"$bad"
done < <(grep -E '/Unity/unity_[0-9]+_c(xx)?\.c(xx)?$' "$scratch/inputs" || true)
bad=$(grep -E -- '-fsanitize=[a-z,]*fuzzer|lib(gtest|gmock|benchmark)[a-z_]*\.(a|so)|-l(gtest|gmock|benchmark)\b' \
        "$scratch/commands" | cut -c1-300 || true)
[ -z "$bad" ] || fail "the run tree's stages link the test, benchmark or fuzzing libraries:"$'\n'"$bad"
grep -qx 'app/fernhollow' "$scratch/linked" || fail "the run tree's stages do not link the game (app/fernhollow)"
echo "run tree: $(wc -l <"$scratch/commands") steps for ${targets[*]}; programs: $(paste -sd' ' "$scratch/linked")"

# ---- 2. the staged game of TREE starts headless to its first screen and quits ----
staged="$tree/run"
[ -x "$staged/fernhollow" ] || fail "$staged/fernhollow is missing: build $tree's staged game first (ninja -C $tree fh_run)"
# A copy: the game writes beside itself at exit. As the start-up benchmark runs it: no logos or
# loading screen, no patches, so its first screen is a new player's, which waits for a name.
run="$scratch/run"
cp -r "$staged" "$run"
printf '%s\n' '<?xml version="1.0" encoding="utf-8"?>' '<root>' '  <debug show_load_progress="false"/>' \
  '  <game use_patches="false"/>' '</root>' >"$run/config/config.cfg.xml"
home="$scratch/home"
mkdir -p "$home/home" "$home/data" "$home/config" "$home/state" "$home/run" "$home/tmp"
chmod 700 "$home/run"
shot="$scratch/first-screen.png"
# After that many frames the platform layer saves the last one and asks the window to close.
frames=120
status=0
(cd "$run" && env HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
   XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" PLATFORM_BACKEND=headless \
   SDL_AUDIODRIVER=dummy PLATFORM_SMOKE_FRAMES=$frames PLATFORM_SMOKE_SHOT="$shot" \
   timeout 600 ./fernhollow >"$scratch/game.log" 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 40 "$scratch/game.log" >&2
  fail "the staged game of $tree ended with status $status (124: it did not quit within 10 minutes)"
fi
[ -s "$shot" ] || fail "the staged game of $tree quit without showing $frames frames"
# The tests' picture of the same screen; the mouse pointer stands elsewhere there.
golden=tests/game/start_up/goldens/start_new_user.png
differing=$(python3 tools/picture_difference.py "$shot" "$golden") || fail "cannot compare the first screen with $golden"
if [ "$differing" -gt 4800 ]; then
  cp "$shot" "$tree/check_run_tree-first-screen.png"
  fail "the first screen of $tree's staged game is not a new player's ($differing pixels differ from $golden;" \
       "the frame: $tree/check_run_tree-first-screen.png)"
fi
echo "staged game of $tree: started headless to a new player's screen and quit ($differing pixels differ from $golden)"
