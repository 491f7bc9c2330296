#!/usr/bin/env bash
# Prints the ten longest entries of a ctest log (wall seconds), longest first, so that growth shows
# at every landing: tools/longest_test_entries.sh LOG
# Every reader in the pipe reads to the end: one that stops early (head) would end the writer
# before it with SIGPIPE, and under pipefail the report would fail a run whose tests all passed.
set -euo pipefail
echo "The ten longest test entries (wall seconds):"
sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$1" | sort -rn |
  awk 'NR <= 10 { printf "  %8.1f  %s\n", $1, $2 }'
