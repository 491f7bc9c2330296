#!/bin/sh
# Runs a test program (after its launcher, if any) and fails it when it ended early: a test that
# calls exit(0) part-way would otherwise pass with the rest of its tests never run. GoogleTest
# creates the file named here when it starts running tests and removes it when it finishes.
marker="$(mktemp -u "${TMPDIR:-/tmp}/gtest-running.XXXXXX")"
TEST_PREMATURE_EXIT_FILE="$marker"
export TEST_PREMATURE_EXIT_FILE
"$@"
status=$?
if [ -e "$marker" ]; then
  rm -f "$marker"
  echo "The test program ended before all its tests ran (exit status $status)." >&2
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
