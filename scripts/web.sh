#!/usr/bin/env bash
# Builds the game for the browser (WebAssembly) and serves it on localhost.
#   bash scripts/web.sh              build, then serve build/web/ at http://127.0.0.1:8080/
#   bash scripts/web.sh --no-serve   build only
#   bash scripts/web.sh --port N     serve on another port
# Installs the Debian packages it needs (Emscripten, Chromium for the tests), builds
# SDL2, Bullet, Recast/Detour, SQLite and Dear ImGui from Debian's sources into a
# prefix outside the work tree (kept between runs: $SUSHIYA_WEB_DEPS, default under
# ~/.cache/sushiya/), then the game with the CMake preset "web". docs/web.md explains it.
set -euo pipefail
cd "$(dirname "$0")/.."
serve=1
port=8080
while (($#)); do
  case $1 in
    --no-serve) serve=0 ;;
    --port) port=${2:?--port needs a number}; shift ;;
    *) echo "web.sh: unknown option $1 (known: --no-serve, --port N)" >&2; exit 2 ;;
  esac
  shift
done

# tcl: SQLite's amalgamation is made with tclsh; dpkg-dev: apt-get source.
bash scripts/setup-deps.sh emscripten chromium chromium-headless-shell tcl dpkg-dev xz-utils
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi
# Emscripten's tools are node scripts that use Debian's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The prefix is named after the recipe, so a changed recipe builds afresh.
recipe=$(cat web/deps/* | sha256sum | cut -c1-12)
export SUSHIYA_WEB_DEPS=${SUSHIYA_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/sushiya/web-deps-$recipe}
bash web/deps/build.sh "$SUSHIYA_WEB_DEPS"
echo "web: libraries in SUSHIYA_WEB_DEPS=$SUSHIYA_WEB_DEPS"

jobs=${JOBS:-$(nproc)}
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
echo "web: the page is in build/web/ (sushiya.wasm $(du -h build/web/sushiya.wasm | cut -f1), data $(du -h build/web/sushiya.data | cut -f1))"

if ((serve)); then
  exec node web/serve.mjs build/web "$port"
fi
