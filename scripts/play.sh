#!/usr/bin/env bash
# Sets up, builds and starts the game. With no display it runs headless with
# the built-in player. Extra arguments go to the game (see `sushiya --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake --preset release >/dev/null
cmake --build build/release --target sushiya -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "$#" -gt 0 ]; then
  exec ./build/release/app/sushiya "$@"
fi
echo "no display: running headless with the built-in player (Ctrl-C to stop)"
exec ./build/release/app/sushiya --headless --autoplay
