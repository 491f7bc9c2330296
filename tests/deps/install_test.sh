#!/usr/bin/env bash
# deps/install.sh with stand-ins: a machine with everything installed calls no apt-get and needs
# no root; a machine missing packages, without root, names them and fails before any apt-get.
set -uo pipefail
script="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
bin="$scratch/bin"
mkdir -p "$bin"
calls="$scratch/calls"
: > "$calls"
# dpkg-query reports every package installed unless it is named in $scratch/missing.
cat > "$bin/dpkg-query" <<STUB
#!/usr/bin/env bash
echo "dpkg-query \$*" >> "$calls"
package="\${@: -1}"
if grep -qx "\$package" "$scratch/missing" 2>/dev/null; then exit 1; fi
printf 'install ok installed'
STUB
for tool in apt-get sudo; do
  printf '#!/usr/bin/env bash\necho "%s $*" >> "%s"\n' "$tool" "$calls" > "$bin/$tool"
done
printf '#!/usr/bin/env bash\necho 1000\n' > "$bin/id"
chmod +x "$bin"/*
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Warm machine, no root.
PATH="$bin:$PATH" bash "$script" > "$scratch/out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "warm machine: status $status"
grep -q '^apt-get\|^sudo' "$calls" && fail "warm machine: $(grep '^apt-get\|^sudo' "$calls")"
grep -q '^dpkg-query' "$calls" || fail "warm machine: the packages were not looked at"

# Two packages missing, no root.
: > "$calls"
list="$(dirname "$script")/debian-packages.txt"
grep -v -e '^#' -e '^[[:space:]]*$' "$list" | head -n 2 > "$scratch/missing"
PATH="$bin:$PATH" bash "$script" > "$scratch/out" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "missing packages without root: status 0"
while read -r package; do
  grep -q "$package" "$scratch/out" || fail "missing packages without root: $package not named"
done < "$scratch/missing"
grep -q '^apt-get\|^sudo' "$calls" && fail "missing packages without root: $(grep '^apt-get\|^sudo' "$calls")"

[ "$failures" -eq 0 ] && echo "deps install: all passed"
exit "$failures"
