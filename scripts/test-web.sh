#!/usr/bin/env bash
# Tests of the browser build: builds it (scripts/web.sh --no-serve), then
#   1. floats written as text (std::to_chars of the C++ library stand-ins) as on the desktop,
#      and the headless game under node gives the same state dump as the desktop build
#      for the same seed and input (the built-in player),
#   2. the page in headless Chromium, phone-sized (web/tests/): playing, steering, the save,
#      drawing on a 3x screen, the manifest, the service worker offline, vibration,
#   3. reports the frame time page (bench.html) and the speed of node against the
#      desktop build (benchmarks: reported, never a pass/fail).
# The desktop build is build/debug (scripts/test.sh has built it); built here if missing.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
jobs=${JOBS:-$(nproc)}
echo "== web: build"
bash scripts/web.sh --no-serve
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
(cd web && npm ci --no-audit --no-fund --loglevel=error)
native=build/debug/app/sushiya
if [ ! -x "$native" ]; then
  cmake --preset debug >/dev/null
  cmake --build --preset debug -j "$jobs" --target sushiya
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== web: the C++ library stand-ins write floats as the desktop's does"
g++ -std=c++20 -O2 -Wall -Wextra -Werror web/tests/compat/float_text.cpp -o "$work/float_text"
em++ -std=c++20 -O2 -Wall -Wextra -Wconversion -Werror -sWASM_ASYNC_COMPILATION=0 \
  -isystem engine/platform/web/compat web/tests/compat/float_text.cpp -o "$work/float_text.js"
if ! diff <("$work/float_text") <(node "$work/float_text.js") > "$work/float_text.diff"; then
  echo "web: std::to_chars of the browser build differs from the desktop's (native <, web >):" >&2
  head -20 "$work/float_text.diff" >&2
  exit 1
fi
echo "$(wc -l < <("$work/float_text")) lines, the same"

echo "== web: node against the desktop build"
run_both() {  # seed seconds
  local seed=$1 seconds=$2 common
  common=(--headless --autoplay --quiet --new --seed "$seed" --seconds "$seconds" --content content)
  "$native" "${common[@]}" --prefs "$work/native-$seed.sqlite3" --state-json "$work/native-$seed.json"
  node build/web/sushiya-node.js "${common[@]}" --prefs "$work/node-$seed.sqlite3" --state-json "$work/node-$seed.json"
  if ! cmp -s "$work/native-$seed.json" "$work/node-$seed.json"; then
    echo "web: seed $seed, $seconds s: the state under node differs from the desktop build's:" >&2
    pretty() { node -e 'console.log(JSON.stringify(JSON.parse(require("fs").readFileSync(process.argv[1])), null, 1))' "$1"; }
    diff <(pretty "$work/native-$seed.json") <(pretty "$work/node-$seed.json") | head -40 >&2
    return 1
  fi
  echo "seed $seed, $seconds s of autoplay: the same state"
}
run_both 3 180
run_both 11 180

echo "== web: the page in Chromium"
(cd web && node --test tests/)

echo "== web: benchmarks (reported only)"
node web/bench.mjs 10
speed() {  # program...: milliseconds of wall time for 300 s of autoplay
  local t0
  t0=$(date +%s%N)
  "$@" --headless --autoplay --quiet --new --seed 3 --seconds 300 --content content --prefs "$work/speed-$RANDOM.sqlite3"
  echo $((($(date +%s%N) - t0) / 1000000))
}
w=$(speed node build/web/sushiya-node.js)
if [ -x build/release/app/sushiya ]; then
  n=$(speed build/release/app/sushiya)
  echo "web speed: 300 s of autoplay: node $w ms, desktop (release) $n ms, node/desktop $((w * 100 / n))%"
else
  echo "web speed: 300 s of autoplay: node $w ms (build the release preset to compare with the desktop)"
fi
echo "== web: passed in $(($(date +%s) - start)) s"
