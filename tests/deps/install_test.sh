#!/usr/bin/env bash
# deps/install.sh's decision with stand-ins for dpkg-query, id and apt-get on PATH (no root, no
# network): a machine with everything installed calls no apt-get and needs no root; a package
# missing, or removed with its configuration kept, is named and the script fails before any
# apt-get without root, and as root apt-get installs that package alone. The whole list is asked
# in one query. The test tools at the list's end are looked for only with --tests.
set -uo pipefail
script="$1"
list="$(dirname "$script")/debian-packages.txt"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
bin="$scratch/bin"
mkdir -p "$bin"
calls="$scratch/calls"
# dpkg-query -W -f=FORMAT NAME...: every name installed unless $scratch/missing names it (dpkg
# knows nothing of it) or $scratch/removed does (its configuration files kept). Fills in the
# format's fields as dpkg-query does and fails when a name is unknown.
cat > "$bin/dpkg-query" <<STUB
#!/usr/bin/env bash
echo "dpkg-query \$*" >> "$calls"
declare -A missing=() removed=()
while read -r p; do [ -n "\$p" ] && missing[\$p]=1; done < "$scratch/missing"
while read -r p; do [ -n "\$p" ] && removed[\$p]=1; done < "$scratch/removed"
format='\${Package}\n' status=0
for arg in "\$@"; do
  case "\$arg" in
    -f=*) format="\${arg#-f=}" ;;
    -*) ;;
    *)
      if [ -n "\${missing[\$arg]:-}" ]; then
        echo "dpkg-query: no packages found matching \$arg" >&2
        status=1
        continue
      fi
      state='install ok installed'
      [ -n "\${removed[\$arg]:-}" ] && state='deinstall ok config-files'
      line="\${format//'\${Package}'/\$arg}"
      line="\${line//'\${binary:Package}'/\$arg:amd64}"
      printf '%b' "\${line//'\${Status}'/\$state}"
      ;;
  esac
done
exit "\$status"
STUB
for tool in apt-get sudo; do
  printf '#!/usr/bin/env bash\necho "%s $*" >> "%s"\n' "$tool" "$calls" > "$bin/$tool"
done
# id -u answers $scratch/uid.
printf '#!/usr/bin/env bash\ncat "%s/uid"\n' "$scratch" > "$bin/id"
chmod +x "$bin"/*
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
mapfile -t packages < <(sed '/^#! tests only$/q' "$list" | grep -v -e '^#' -e '^[[:space:]]*$')
mapfile -t tools < <(sed '1,/^#! tests only$/d' "$list" | grep -v -e '^#' -e '^[[:space:]]*$')
second="${packages[1]}" last="${packages[-1]}" tool="${tools[0]}"

# case: uid, missing, removed, expected status (0 or "fail"), the packages apt-get must install,
# the script's switch
while IFS='|' read -r name uid missing removed expected installs switch; do
  : > "$calls"
  echo "$uid" > "$scratch/uid"
  read -ra missing_list <<< "$missing"
  read -ra removed_list <<< "$removed"
  read -ra install_list <<< "$installs"
  printf '%s\n' "${missing_list[@]}" > "$scratch/missing"
  printf '%s\n' "${removed_list[@]}" > "$scratch/removed"
  PATH="$bin:$PATH" bash "$script" $switch > "$scratch/out" 2>&1
  status=$?
  if [ "$expected" = 0 ]; then
    [ "$status" -eq 0 ] || fail "$name: status $status: $(cat "$scratch/out")"
  else
    [ "$status" -ne 0 ] || fail "$name: status 0"
  fi
  queries=$(grep -c '^dpkg-query -W' "$calls")
  [ "$queries" -eq 1 ] || fail "$name: $queries dpkg-query calls, not one"
  if [ "$expected" = fail ] || [ -n "$installs" ]; then
    for p in "${missing_list[@]}" "${removed_list[@]}"; do
      grep -qw -- "$p" "$scratch/out" || fail "$name: $p not named: $(cat "$scratch/out")"
    done
  fi
  read -ra apt <<< "$(grep '^apt-get install' "$calls" | sed 's/^apt-get install //')"
  if [ -z "$installs" ]; then
    ! grep -q '^apt-get\|^sudo' "$calls" || fail "$name: $(grep '^apt-get\|^sudo' "$calls")"
  else
    [ "$(printf '%s\n' "${apt[@]}" | grep -v '^-')" = "$(printf '%s\n' "${install_list[@]}")" ] ||
      fail "$name: apt-get installed '${apt[*]}', not '$installs'"
    grep -q '^sudo' "$calls" && fail "$name: $(grep '^sudo' "$calls")"
  fi
done <<CASES
everything installed, no root|1000|||0|
everything installed, root|0|||0|
one missing, no root|1000|$second||fail|
one removed with its configuration kept, no root|1000||$last|fail|
one missing, root|0|$second||0|$second
one missing and one removed, root|0|$second|$last|0|$second $last
a test tool missing, root, for the game|0|$tool||0|
a test tool missing, root, for the tests|0|$tool||0|$tool|--tests
a test tool missing, no root, for the tests|1000|$tool||fail||--tests
CASES

[ "$failures" -eq 0 ] && echo "deps install: all passed"
exit "$failures"
