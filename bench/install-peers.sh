#!/bin/sh
# Installs the peer the d3d9_frame benchmark measures against: Mesa's llvmpipe reached through
# EGL surfaceless. Only for measuring; the build and the tests do not need it.
set -e
PACKAGES="libegl-dev libgl-dev libgl1-mesa-dri"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "run as root to install:$missing" >&2
    exit 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
echo "peers installed; reconfigure the build so d3d9_frame is built"
