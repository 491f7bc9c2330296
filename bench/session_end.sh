#!/usr/bin/env bash
# The end of the desktop session as a player meets it: the game of ./run.sh's tree in its window on
# an X server of its own with a window manager, ended by TERM once its first screen is up, after a
# first run has made the player's files. Prints for each run the wall time from the TERM to the
# game's exit, then, from one run under strace, the files the end replaced and the flushes made,
# with the load average before and after.
#
#   bench/session_end.sh RUNS        (build the tree first: ./run.sh; needs xdotool, x11-utils, strace)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/run_tree.sh
runs="${1:-5}"
game="$PWD/$FH_RUN_FOLDER/fernhollow"
[ -x "$game" ] || { echo "no $game: run ./run.sh first" >&2; exit 2; }
scratch="$(mktemp -d)"
display=":$((50 + RANDOM % 100))"
cleanup() {
  kill "${xvfb:-}" "${wm:-}" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
       XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch/tmp" \
       DISPLAY="$display" SDL_AUDIODRIVER=dummy
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!

# Starts the game (under the given tracer, if any), waits for its window and its first screen (the
# window is drawn), and ends it by TERM: prints the milliseconds from the TERM to its exit.
end_one() {
  (cd "$FH_RUN_FOLDER" && exec "$@" "$game") >/dev/null 2>"$scratch/game.err" &
  local pid=$! game_pid
  for _ in $(seq 600); do xdotool search --name '^Fern Hollow$' >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 3
  game_pid="$(pgrep -n -f "^$game" || echo "$pid")"
  local start end
  start=$(date +%s%N)
  kill -TERM "$game_pid"
  wait "$pid" || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
end_one >/dev/null
for i in $(seq "$runs"); do echo "run $i: $(end_one) ms from TERM to exit"; done
end_one strace -f -qq -y -e signal=none -e trace=fsync,fdatasync,rename,renameat2 -o "$scratch/trace" >/dev/null
awk '/rename/ { n = split($0, q, "\""); print "replaced: " q[4] }' "$scratch/trace" | sed "s|$scratch/||" | sort | uniq -c
echo "flushes: $(grep -c 'sync(' "$scratch/trace")"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
