#!/usr/bin/env bash
# The report of the entries near their time bound never fails the run it reports on: a ctest that
# fails or answers something other than its JSON, or a log that is not there, is said on stderr,
# the script ends with 0, and the entries are held to the default bound.
#   entries_near_their_bound_test.sh SOURCE_DIR
set -uo pipefail
root="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/tree"
log="$scratch/ctest.log"
printf '%s\n' ' 1/2 Test #1: slow_entry ....................   Passed   250.00 sec' \
              ' 2/2 Test #2: quick_entry ...................   Passed    12.00 sec' > "$log"
failed=0
passed=0
# check NAME FAKE_CTEST_BODY LOG EXPECTED_STDOUT EXPECTED_STDERR_WORDS
check() {
  printf '#!/bin/sh\n%s\n' "$2" > "$scratch/bin/ctest"
  chmod +x "$scratch/bin/ctest"
  local out err status=0
  out=$(PATH="$scratch/bin:$PATH" python3 "$root/tools/entries_near_their_bound.py" "$3" 600 "$scratch/tree" \
        2>"$scratch/err") || status=$?
  err=$(cat "$scratch/err")
  if [ "$status" -ne 0 ] || [ "$out" != "$4" ] || [[ "$err" != *"$5"* ]]; then
    echo "FAILED: $1: status $status, stdout:"
    printf '%s\n' "$out"
    echo "stderr:"
    printf '%s\n' "$err"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}
default_report="  slow_entry took 250.0 s, over a third of its 600-s bound"
check "bounds read" \
  "echo '{\"tests\":[{\"name\":\"quick_entry\",\"properties\":[{\"name\":\"TIMEOUT\",\"value\":30}]}]}'" \
  "$log" "$default_report"$'\n'"  quick_entry took 12.0 s, over a third of its 30-s bound" ""
check "ctest fails" "echo broken >&2; exit 2" "$log" "$default_report" "time bounds of $scratch/tree could not be read"
check "ctest answers no JSON" "echo 'not json'" "$log" "$default_report" "time bounds of $scratch/tree could not be read"
check "no log" "echo '{}'" "$scratch/missing.log" "" "the log $scratch/missing.log could not be read"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
