#!/usr/bin/env bash
# Lists the compiler warnings in a build's output, GCC's or clang's, the ones -Werror made errors
# among them, then their count; exits 1 when there is any. CI runs it over its build's output and
# over the clang check's, so a warning that ccache replays from a build without -Werror, which
# does not fail the build, still fails CI.
#
#   tools/compiler_warnings.sh OUTPUT [LABEL]    (LABEL names the compiler on the count's line)
set -euo pipefail
output="$1"
label="${2:-compiler}"
# "file:line:col: warning: text [-Wname]"; made errors, GCC ends the line "[-Werror=name]" and
# clang "[-Werror,-Wname]".
found=$(grep -E '^[^ :]+:[0-9]+:[0-9]+: (warning|error): .*\[-W[^]]+\]$' "$output" || true)
count=0
if [ -n "$found" ]; then
  count=$(printf '%s\n' "$found" | wc -l)
  # A header's warning comes once a unit: each is listed once.
  printf '%s\n' "$found" | sort | uniq -c | sort -rn
fi
echo "$label warnings: $count"
[ "$count" -eq 0 ]
