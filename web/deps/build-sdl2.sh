#!/usr/bin/env bash
# Builds SDL2 for WebAssembly from its source folder $1 into the prefix $2.
# Threads stay off: the browser build runs on one thread.
set -euo pipefail
src=$1 prefix=$2
emcmake cmake -S "$src" -B "$src/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >"$src/build-web.log" 2>&1 \
  || { tail -30 "$src/build-web.log" >&2; exit 1; }
cmake --build "$src/build-web" -j "${JOBS:-8}" >>"$src/build-web.log" 2>&1 || { tail -30 "$src/build-web.log" >&2; exit 1; }
cmake --install "$src/build-web" >>"$src/build-web.log" 2>&1
