#!/usr/bin/env bash
# Fetches (Debian source packages) and builds for WebAssembly the libraries of the
# browser build, into the prefix $1, once: a finished prefix has a .complete mark.
set -euo pipefail
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-$(nproc)}
[ -f "$prefix/.complete" ] && exit 0
rm -rf "$prefix"
mkdir -p "$prefix"
src=$prefix/src
start=$(date +%s)
bash "$here/fetch-sources.sh" "$src"

# SDL2's configure step runs hundreds of compiler checks one by one: start it first and
# build the rest meanwhile.
JOBS=$jobs bash "$here/build-sdl2.sh" "$src/sdl2" "$prefix" &
sdl=$!

# SQLite's source package has no amalgamation: make it with host tools.
mkdir -p "$src/sqlite/bld"
(cd "$src/sqlite/bld" && ../configure --disable-tcl >configure.log 2>&1 && make sqlite3.c >make.log 2>&1) \
  || { echo "web deps: making sqlite3.c failed (see $src/sqlite/bld/*.log)" >&2; kill "$sdl" 2>/dev/null; exit 1; }

emcmake cmake -S "$here" -B "$prefix/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOURCES="$src" \
  -DCMAKE_INSTALL_PREFIX="$prefix" >"$prefix/build.log" 2>&1 || { tail -20 "$prefix/build.log" >&2; exit 1; }
cmake --build "$prefix/build" -j "$jobs" --target LinearMath BulletCollision BulletDynamics Recast Detour DetourCrowd \
  sqlite3 >>"$prefix/build.log" 2>&1 || { tail -20 "$prefix/build.log" >&2; exit 1; }
wait "$sdl" || { echo "web deps: SDL2 failed (see $src/sdl2/build-web.log)" >&2; exit 1; }
# Dear ImGui's SDL backend needs SDL's installed headers.
cmake --build "$prefix/build" -j "$jobs" >>"$prefix/build.log" 2>&1 && cmake --install "$prefix/build" >>"$prefix/build.log" 2>&1 \
  || { tail -20 "$prefix/build.log" >&2; exit 1; }
# The sources and objects are not needed any more; the tarballs stay for a rebuild.
rm -rf "$src/sdl2" "$src/bullet" "$src/sqlite" "$src/imgui" "$src/recast" "$prefix/build"
touch "$prefix/.complete"
echo "web deps: built in $(($(date +%s) - start)) s into $prefix"
