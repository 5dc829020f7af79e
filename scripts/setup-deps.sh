#!/usr/bin/env bash
# Installs the Debian packages the build needs, and any named on the command
# line (scripts/fuzz.sh adds clang's), only those that are missing.
set -euo pipefail
PKGS=(build-essential cmake ninja-build pkg-config
      libsdl2-dev libgl-dev libegl-dev libimgui-dev libbullet-dev librecast-dev
      libsqlite3-dev sqlite3 libglm-dev nlohmann-json3-dev libcli11-dev libstb-dev
      libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth "$@")
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
