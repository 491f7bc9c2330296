#!/usr/bin/env bash
# The report of the longest test entries over a log far longer than a pipe holds: it ends with
# status 0 and lists the ten longest, longest first. (A reader that stops after ten lines ends the
# sort before it with SIGPIPE once its output passes the pipe's buffer.)
#   longest_test_entries_test.sh SOURCE_DIR
set -uo pipefail
root="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
log="$scratch/ctest.log"
for ((n = 1; n <= 20000; ++n)); do
  # Every entry a time of its own, in no order: entry_K took K seconds.
  k=$(( (n * 7919) % 20000 + 1 ))
  printf '%5d/20000 Test #%d: entry_%d ....................   Passed   %d.00 sec\n' "$n" "$n" "$k" "$k"
done > "$log"
status=0
out=$(bash "$root/tools/longest_test_entries.sh" "$log") || status=$?
expected="The ten longest test entries (wall seconds):"
for ((k = 20000; k > 19990; --k)); do expected+=$'\n'"$(printf '  %8.1f  entry_%d' "$k" "$k")"; done
if [ "$status" -ne 0 ]; then
  echo "FAILED: the report ended with status $status"
  exit 1
fi
if [ "$out" != "$expected" ]; then
  echo "FAILED: the report is not the ten longest, longest first:"
  printf '%s\n' "$out"
  exit 1
fi
echo "1 passed, 0 failed"
