#!/usr/bin/env bash
# A source with a warning and a clean one, compiled with the options of the tree's first C++ unit:
# by the tree's compiler (with FH_WERROR on, the warning fails the compile) and by the clang check
# (tools/check_clang_syntax.sh); tools/compiler_warnings.sh counts the warning in each output,
# whether made an error or left a warning (as ccache replays it), and none in the clean one's.
#   compiler_warnings_test.sh SOURCE_DIR COMPILE_COMMANDS FH_WERROR
set -uo pipefail
root="$1" commands="$2" werror="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

printf 'int warned() {\n  int unused = 1;\n  return 0;\n}\n' > "$scratch/warned.cpp"
printf 'int clean() { return 1; }\n' > "$scratch/clean.cpp"
# The first unit's compiler and options, one per line, without its source, output and dependency
# file; and a compile database of the two sources with them, for the clang check.
python3 - "$commands" "$scratch" <<'PYTHON'
import json, os, shlex, sys
commands, scratch = sys.argv[1:]
entry = next(e for e in json.load(open(commands)) if e["file"].endswith(".cpp"))
args, kept, skip = shlex.split(entry["command"]), [], False
for arg in args:
    if skip:
        skip = False
    elif arg in ("-o", "-MF", "-MT", "-MQ"):
        skip = True
    elif arg not in ("-c", "-MD", "-MMD", entry["file"]):
        kept.append(arg)
open(os.path.join(scratch, "options"), "w").write("\n".join(kept) + "\n")
os.mkdir(os.path.join(scratch, "tree"))
json.dump([{"directory": scratch, "file": os.path.join(scratch, name),
            "command": shlex.join(kept + ["-o", name + ".o", "-c", os.path.join(scratch, name)])}
           for name in ("warned.cpp", "clean.cpp")], open(os.path.join(scratch, "tree", "compile_commands.json"), "w"))
PYTHON
mapfile -t options < "$scratch/options"

# The count: "LABEL warnings: N" last, each warning listed, status 1 when N > 0.
expect_count() {  # what output count
  local what="$1" output="$2" count="$3" status
  bash "$root/tools/compiler_warnings.sh" "$output" test > "$scratch/count" 2>&1
  status=$?
  tail -n 1 "$scratch/count" | grep -qx "test warnings: $count" || fail "$what: counted $(tail -n 1 "$scratch/count")"
  [ "$status" -eq "$((count > 0 ? 1 : 0))" ] || fail "$what: the count ended with status $status"
  if [ "$count" -gt 0 ]; then
    grep -q 'warned.cpp:2:[0-9]*: .*unused.*\[-W' "$scratch/count" || fail "$what: the warning is not listed"
  fi
}

# The tree's compiler with its options, and again without -Werror (a warning as ccache replays it).
plain=()
for o in "${options[@]}"; do [ "$o" = -Werror ] || plain+=("$o"); done
if [ "$werror" = ON ]; then
  [ "${#plain[@]}" -lt "${#options[@]}" ] || fail "FH_WERROR is on, but the tree's options lack -Werror"
fi
(cd "$scratch" && "${options[@]}" -c warned.cpp -o warned.o) > "$scratch/gcc-warned" 2>&1
status=$?
if [ "$werror" = ON ]; then
  [ "$status" -ne 0 ] || fail "the tree's compiler accepted a warning with FH_WERROR on"
else
  [ "$status" -eq 0 ] || fail "the tree's compiler failed on a warning with FH_WERROR off: $(cat "$scratch/gcc-warned")"
fi
expect_count "the tree's compiler" "$scratch/gcc-warned" 1
(cd "$scratch" && "${plain[@]}" -c warned.cpp -o warned.o) > "$scratch/gcc-replayed" 2>&1 ||
  fail "the compiler without -Werror failed: $(cat "$scratch/gcc-replayed")"
grep -q ': warning: ' "$scratch/gcc-replayed" || fail "no warning shown without -Werror"
expect_count "a warning left a warning" "$scratch/gcc-replayed" 1
(cd "$scratch" && "${options[@]}" -c clean.cpp -o clean.o) > "$scratch/gcc-clean" 2>&1 ||
  fail "the clean source failed: $(cat "$scratch/gcc-clean")"
expect_count "the clean source" "$scratch/gcc-clean" 0

# The clang check over both: the warning is shown, and fails the check with FH_WERROR on.
if command -v clang++-14 >/dev/null || command -v clang++ >/dev/null; then
  JOBS=2 bash "$root/tools/check_clang_syntax.sh" "$scratch/tree" > "$scratch/clang" 2>&1
  status=$?
  if [ "$werror" = ON ]; then
    [ "$status" -eq 1 ] || fail "the clang check ended with status $status on a warning with FH_WERROR on"
    grep -q "^FAILED $scratch/warned.cpp" "$scratch/clang" || fail "the clang check did not name the unit"
    failed=1
  else
    [ "$status" -eq 0 ] || fail "the clang check ended with status $status with FH_WERROR off"
    grep -q "^WARNED $scratch/warned.cpp" "$scratch/clang" || fail "the clang check did not show the warning"
    failed=0
  fi
  grep -q "clean.cpp" "$scratch/clang" && fail "the clang check named the clean unit"
  grep -q "^clang C++17 syntax check: 2 translation units, $failed failed" "$scratch/clang" ||
    fail "the clang check's summary: $(tail -n 1 "$scratch/clang")"
  expect_count "the clang check" "$scratch/clang" 1
else
  echo "clang is not installed: the clang check is not tried"
fi

if [ "$failures" -gt 0 ]; then
  echo "--- clang check's output"; cat "$scratch/clang" 2>/dev/null
  exit 1
fi
echo "compiler warnings: all cases passed"
