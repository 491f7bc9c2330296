#!/usr/bin/env bash
# Builds the game in its own optimised tree and starts it; ./run.sh --help says more.
set -euo pipefail
case "$0" in */*) cd "${0%/*}" ;; esac
. tools/run_tree.sh

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
config_home="${XDG_CONFIG_HOME:-$HOME/.config}"
state_home="${XDG_STATE_HOME:-$HOME/.local/state}"
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  cat <<HELP
Usage: ./run.sh [game switch...]

Installs the missing Debian packages of deps/debian-packages.txt (as root),
builds the game, its data and the tools that make them in $FH_RUN_TREE/ (optimised, no tests),
and starts the game in an 800 x 600 window. The first build takes minutes and shows a count per
stage; a later one rebuilds only what changed. Its full output goes to $FH_RUN_TREE/build.log.
Any argument other than --help goes to the game.

The game runs from $FH_RUN_FOLDER/: the executable, main.pak, xml.pak, the loose files, the icon
and fernhollow.desktop (copy it to ~/.local/share/applications/ for a menu entry; nothing is
installed system-wide).

The player's files go to three folders:
- profiles, saved games, the user configuration (config/config_user.cfg.xml: the volumes, full
  screen, the game's cursor and warnings), grm.dat (what each part of the game loaded, so the next
  run loads ahead) and guid_path/guid.bin (a random id of this installation) to
  \${XDG_DATA_HOME:-~/.local/share}/Stonebrook/FernHollow/stonebrook/,
  here $data_home/Stonebrook/FernHollow/stonebrook/;
- mute, the window's place and the framework's own flags (HKEY_CURRENT_USER.reg and its .lock) to
  \${XDG_CONFIG_HOME:-~/.config}/Stonebrook/FernHollow/, here $config_home/Stonebrook/FernHollow/
  (read from \${XDG_CONFIG_HOME:-~/.config}/fernhollow/platform/registry/ of earlier versions until
  first written);
- what a run writes about itself (the demo recording loomapp.dmo and the one it replaced,
  prev_loomapp.dmo, the decoded-sound cache, with logging on the logs fernhollow.log and d3d.log and
  the run before's fernhollow.prev.log and d3d.prev.log, and after a crash the report crash.txt, the
  dump fernhollow.dmp, the dump of the crash before fernhollow.prev.dmp and the crashed run's log
  fernhollow.crash.log)
  to \${XDG_STATE_HOME:-~/.local/state}/Stonebrook/FernHollow/, here $state_home/Stonebrook/FernHollow/
  (when that cannot be written, to \${TMPDIR:-/tmp}/Stonebrook-FernHollow-<user id>/; when neither
  can, the run's logs, recording and dump are lost; the game says so).
The lock file \${XDG_RUNTIME_DIR:-/tmp}/FernHollowMutex.lock marks the running game; only its
process holds it, so it never needs removing. A screen saver started while no game runs holds it
too; a screen saver's run writes none of the player's files.
Nothing goes into the repository; the run folder gets only publisher/app.xml, saved back at
each start, and config/config.cfg.xml when a key is missing from it.

To replay a reported recording: ./run.sh -demofile=/path/to/loomapp.dmo -play (a relative path is
taken in the state folder). A replay plays on copies of the player's files, made anew for each
replay in the state folder's replay/, and leaves the player's own files as they were. The README
lists the game's other switches.
HELP
  exit 0
fi

bash deps/install.sh
[ -d "$FH_RUN_TREE" ] || mkdir -p "$FH_RUN_TREE"
log="$FH_RUN_TREE/build.log"
: > "$log"
# A run with nothing to build should start the game at once, and each process started costs
# time on a busy machine: the stages below count their lines in this shell (lastpipe).
shopt -s lastpipe
logged=0
jobs=$(nproc)

# One line per stage: rewritten in place on a terminal, a line per tenth otherwise.
show() {
  if [ -t 1 ]; then printf '\r\033[K%s' "$1"; else printf '%s\n' "$1"; fi
}
finish_line() { if [ -t 1 ]; then printf '\n'; fi; }

# Configures when the tree is new or the options changed; ninja re-runs CMake itself otherwise.
options="${FH_RUN_CMAKE_OPTIONS[*]}"
configured=
[ ! -f "$FH_RUN_TREE/run-options" ] || IFS= read -r configured < "$FH_RUN_TREE/run-options" || true
if [ ! -f "$FH_RUN_TREE/build.ninja" ] || [ "$configured" != "$options" ]; then
  show "configuring the build"
  if ! cmake -S . -B "$FH_RUN_TREE" "${FH_RUN_CMAKE_OPTIONS[@]}" >>"$log" 2>&1; then
    finish_line
    echo "configuring failed:" >&2
    tail -n 40 "$log" >&2
    echo "The whole output: $log" >&2
    exit 1
  fi
  printf '%s' "$options" > "$FH_RUN_TREE/run-options"
  logged=$(wc -l < "$log")
  finish_line
fi

# Runs ninja for one stage, its output into the log, showing "LABEL: N of M" from its status
# lines; the build files' own checks (globs, a CMake re-run) are not counted as the stage's steps.
build_stage() {
  local label="$1" targets="$2" first=$((logged + 1)) steps=0 shown=-1 status line done_steps total
  show "$label"
  set +e
  exec 3>>"$log"
  # shellcheck disable=SC2086  # the stage's targets, one word each
  NINJA_STATUS='[%f/%t] ' ninja -C "$FH_RUN_TREE" -j"$jobs" $targets 2>&1 | while IFS= read -r line; do
    printf '%s\n' "$line" >&3
    logged=$((logged + 1))
    [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\]\ (.*)$ ]] || continue
    case "${BASH_REMATCH[3]}" in "Re-checking globbed directories..." | "Re-running CMake...") continue ;; esac
    steps=$((steps + 1))
    done_steps="${BASH_REMATCH[1]}" total="${BASH_REMATCH[2]}"
    if [ -t 1 ]; then
      show "$label: $done_steps of $total"
    elif [ $((done_steps * 10 / total)) != "$shown" ]; then
      shown=$((done_steps * 10 / total))
      show "$label: $done_steps of $total"
    fi
  done
  status=${PIPESTATUS[0]}
  exec 3>&-
  set -e
  if [ "$status" -eq 0 ] && [ "$steps" -eq 0 ]; then
    show "$label: up to date"
  fi
  finish_line
  if [ "$status" -ne 0 ]; then
    echo "$label failed:" >&2
    # Each failing step's command and output: from ninja's "FAILED:" to the next step's status.
    tail -n "+$first" "$log" | awk '
      /^FAILED: / { shown = 1 }
      /^\[[0-9]+\/[0-9]+\] / || /^ninja: / { shown = 0 }
      shown { print }' >&2
    tail -n "+$first" "$log" | grep '^ninja: ' | grep -v '^ninja: Entering directory' >&2 || true
    echo "The whole output: $log" >&2
    exit 1
  fi
}
for stage in "${FH_RUN_STAGES[@]}"; do
  build_stage "${stage%%:*}" "${stage#*:}"
done

if [ ! -x "$FH_RUN_FOLDER/fernhollow" ]; then
  echo "$FH_RUN_FOLDER/fernhollow was not built; see $log." >&2
  exit 1
fi
cd "$FH_RUN_FOLDER"
# A real window: the SDL back-end, whatever the calling shell chose for tests.
unset PLATFORM_BACKEND
exec ./fernhollow "$@"
