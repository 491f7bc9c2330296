#!/usr/bin/env bash
# Installs the Debian packages of deps/debian-packages.txt that are missing (as root). Without
# root it names the missing ones and fails; with nothing missing it needs no root and calls no
# apt-get.
set -euo pipefail
# Every script starts here, so with nothing missing it starts one process, a single query for
# the whole list (a query per package cost seconds on each run; so do helper processes on a busy
# machine). A name dpkg does not know is left out of its answer, and a package removed with its
# configuration kept answers another status.
here="${BASH_SOURCE[0]%/*}"
[ "$here" != "${BASH_SOURCE[0]}" ] || here=.
export DEBIAN_FRONTEND=noninteractive
# --tests: also the test tools listed after "#! tests only".
pkgs=()
wanted=1
while read -r line || [ -n "$line" ]; do
  case "$line" in
    '#! tests only') [ "${1:-}" = --tests ] || wanted=0 ;;
    '' | '#'*) ;;
    *) [ "$wanted" -eq 0 ] || pkgs+=("$line") ;;
  esac
done < "$here/debian-packages.txt"
declare -A installed=()
while IFS=$'\t' read -r name qualified status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1 installed[$qualified]=1; fi
done < <(dpkg-query -W -f='${Package}\t${binary:Package}\t${Status}\n' "${pkgs[@]}" 2>/dev/null || true)
missing=()
for p in "${pkgs[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
((${#missing[@]})) || exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "install them as root (apt-get install ${missing[*]}), or run this script as root" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
apt-get update -qq || { sleep 5; apt-get update -qq; }
apt-get install -y -qq --no-install-recommends "${missing[@]}"
