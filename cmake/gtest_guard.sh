#!/bin/sh
# Runs a test program (after its launcher, if any) and fails it when it ended early: a test that
# calls exit(0) part-way would otherwise pass with the rest of its tests never run. GoogleTest
# creates the file named here when it starts running tests and removes it when it finishes.
# Each program also gets a runtime folder of its own: named mutexes and notify sockets live there,
# and two test programs running side by side must not take each other for a running instance.
marker="$(mktemp -u "${TMPDIR:-/tmp}/gtest-running.XXXXXX")"
runtime="$(mktemp -d "${TMPDIR:-/tmp}/gtest-runtime.XXXXXX")"
chmod 700 "$runtime"
TEST_PREMATURE_EXIT_FILE="$marker"
XDG_RUNTIME_DIR="$runtime"
export TEST_PREMATURE_EXIT_FILE XDG_RUNTIME_DIR
"$@"
status=$?
rm -rf "$runtime"
if [ -e "$marker" ]; then
  rm -f "$marker"
  echo "The test program ended before all its tests ran (exit status $status)." >&2
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
