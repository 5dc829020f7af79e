#!/usr/bin/env bash
# Builds the content fuzzer (clang, ASan + UBSan + libFuzzer) and runs it for
# SECONDS (default 60) over scene and template text seeded from content/.
# Exits non-zero when it finds a fault; the input that caused it is kept in
# build/fuzz/findings/. SUSHIYA_FUZZ_JOBS=N runs N fuzzing processes at once;
# SUSHIYA_FUZZ_WORK=DIR holds the content copies (default /dev/shm).
#
#   bash scripts/fuzz.sh [SECONDS]
#   build/fuzz/fuzz/fuzz_content build/fuzz/findings/crash-...   # replay one finding
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${SUSHIYA_FUZZ_JOBS:-1}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "usage: scripts/fuzz.sh [SECONDS]  (seconds of fuzzing, a positive whole number; got '$seconds')" >&2
  exit 2
fi

# clang itself; libclang-rt-14-dev holds libclang_rt.fuzzer*.a and the sanitizer
# runtimes; llvm-14 the symbolizer that turns crash stacks into file:line.
bash scripts/setup-deps.sh clang libclang-rt-14-dev llvm-14

echo "== fuzz: configure and build"
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target fuzz_content fuzz_content_seeds

run=build/fuzz/run
findings=build/fuzz/findings
# Every input rewrites a file of the fuzzer's content copy: in memory (/dev/shm) where
# there is one, since a disk file system writes each back (ext4 flushes a file truncated
# and rewritten when it is closed) and the run waits on the disk. SUSHIYA_FUZZ_WORK=DIR
# puts it elsewhere.
if [[ -n ${SUSHIYA_FUZZ_WORK:-} ]]; then
  work=$SUSHIYA_FUZZ_WORK/run-$$
elif [[ -d /dev/shm && -w /dev/shm ]]; then
  work=/dev/shm/sushiya-fuzz-run-$$
else
  work=$run/work
fi
# Seeds and dictionary come fresh from content/ each run; the corpus the fuzzer
# grows is kept between local runs (CI starts without one).
rm -rf "$run/seeds" "$work"
mkdir -p "$run/corpus" "$work" "$findings"
trap 'rm -rf "$work"' EXIT
build/fuzz/fuzz/fuzz_content_seeds content "$run/seeds" "$run/content.dict"

symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
# Ten frames of where a block was allocated and freed, not thirty: every allocation
# records its stack, and the shorter one is a tenth less time an input. The fault's own
# stack is whole; replaying a finding (without these options) prints the full history.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:malloc_context_size=10
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SUSHIYA_FUZZ_WORK=$work
parallel=()
((jobs > 1)) && parallel=(-fork="$jobs")

# Inputs that run faster are picked more often (up to 30 times): a whole level takes
# tens of milliseconds or more under the sanitizers, a template a few, and the levels
# still get their turns. A feature counts as rare until it has been seen 32 times, not
# 255: libFuzzer looks up every feature an input touches in its list of rare ones, and
# an input touches tens of thousands, so the long list cost about a tenth of the run.
schedule=(-entropic_scale_per_exec_time=1 -entropic_feature_frequency_threshold=32)

echo "== fuzz: $seconds s, $jobs process(es); findings go to $findings/"
set +e
build/fuzz/fuzz/fuzz_content "${parallel[@]}" "${schedule[@]}" -dict="$run/content.dict" -max_total_time="$seconds" \
  -timeout=30 -rss_limit_mb=4096 -close_fd_mask=3 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$run/corpus" "$run/seeds" 2>&1 | tee "$run/fuzz.log" |
  grep -Ev '^(shipped: |#[0-9]+ +(NEW|REDUCE) |\s+NEW_FUNC|")'
rc=${PIPESTATUS[0]}
set -e
rm -rf "$work"
if ((rc != 0)); then
  echo "== fuzz: FAULT found (exit $rc); inputs in $findings/:" >&2
  ls -1 "$findings" >&2 || true
  echo "replay one with: build/fuzz/fuzz/fuzz_content $findings/<file>  (log: $run/fuzz.log)" >&2
  exit 1
fi
echo "== fuzz: no faults in $seconds s"
