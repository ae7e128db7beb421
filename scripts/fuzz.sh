#!/usr/bin/env bash
# Runs one fuzzing campaign with AFL++:
#   scripts/fuzz.sh TARGET [SECONDS]      (default 600 seconds)
#   scripts/fuzz.sh --build [TARGET...]   only builds (every target by default)
# TARGET is a folder of tests/fuzz (its seeds/ and TARGET.dict are used);
# the program is fuzz_TARGET, built from TARGET_fuzz.cpp beside the code with
# afl-g++-fast (GCC plugin instrumentation, see tests/fuzz/afl/), AddressSanitizer
# and UBSan in its own build folder (build/fuzz, or VELMORA_FUZZ_BUILD). The
# program runs in persistent mode: inputs come through shared memory, a
# process takes VELMORA_FUZZ_LOOP (1000) of them after one start-up.
# Findings land in VELMORA_FUZZ_OUT/TARGET (default build/fuzz/out/TARGET).
# Afterwards the whole queue is replayed once, in a fresh process, with
# LeakSanitizer on. Prints the campaign's figures; exits non-zero when it
# found a crash, a hang or a leak. VELMORA_FUZZ_JOBS sets the build's jobs
# (default 4); VELMORA_FUZZ_NO_BUILD=1 skips the build and VELMORA_FUZZ_BIN
# names another program folder (both for scripts/fuzz_campaigns.sh).
set -euo pipefail
# VELMORA_FUZZ_TOP: the clone, when this script runs from a copy.
top=${VELMORA_FUZZ_TOP:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"

build=${VELMORA_FUZZ_BUILD:-$top/build/fuzz}
jobs=${VELMORA_FUZZ_JOBS:-4}

# AFL++ is needed here only, not by the tests.
if ! command -v afl-fuzz >/dev/null || ! command -v afl-g++-fast >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y afl++ >/dev/null; else sudo apt-get install -y afl++ >/dev/null; fi
fi

# Debian's GCC pass refuses this gcc's build description (see
# tests/fuzz/afl/gcc_pass_shim.c): a folder like /usr/lib/afl whose pass is
# the shim that loads the real one.
afl_path=$build/afl
export AFL_PATH=$afl_path
prepare_afl_path() {
  mkdir -p "$afl_path"
  for f in /usr/lib/afl/*; do
    [ "$(basename "$f")" = afl-gcc-pass.so ] || ln -sfn "$f" "$afl_path/$(basename "$f")"
  done
  local shim=$top/tests/fuzz/afl/gcc_pass_shim.c
  if [ ! -e "$afl_path/afl-gcc-pass.so" ] || [ "$shim" -nt "$afl_path/afl-gcc-pass.so" ]; then
    gcc -shared -fPIC -O2 -Wall -o "$afl_path/afl-gcc-pass.so" "$shim" -ldl
  fi
}

build_targets() {
  prepare_afl_path
  export CCACHE_DIR=${CCACHE_DIR:-/root/.cache/ccache} CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")} CCACHE_NOHASHDIR=1
  # Optimised enough to fuzz quickly, with assertions and debug information.
  CC=afl-gcc-fast CXX=afl-g++-fast cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON >/dev/null
  local names=()
  for t in "$@"; do names+=("fuzz_$t"); done
  [ ${#names[@]} -gt 0 ] || names=(velmora_fuzz_programs)
  AFL_QUIET=1 cmake --build "$build" -j "$jobs" --target "${names[@]}"
}

if [ "${1:-}" = --build ]; then
  shift
  build_targets "$@"
  exit 0
fi

target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS] | --build [TARGET...]}
seconds=${2:-600}
corpus=$top/tests/fuzz/$target
[ -d "$corpus/seeds" ] || { echo "fuzz.sh: no seeds in $corpus/seeds" >&2; exit 2; }
[ "${VELMORA_FUZZ_NO_BUILD:-}" = 1 ] || build_targets "$target"
program=${VELMORA_FUZZ_BIN:-$build/bin}/fuzz_$target

outs=${VELMORA_FUZZ_OUT:-$build/out}
out=$outs/$target
rm -rf "$out"
mkdir -p "$out"
# One system root for every run of the campaign, on tmpfs where there is one
# (the paper target opens and looks up its files hundreds of times an input).
scratch=$build/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm/velmora-fuzz.$(id -u)
export TMPDIR=$scratch/$target.$$
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT
export VELMORA_FUZZ_ROOT=$TMPDIR/root
export QT_QPA_PLATFORM=offscreen
dict=()
[ -f "$corpus/$target.dict" ] && dict=(-x "$corpus/$target.dict")

# Sanitizer reports abort (afl-fuzz sets its own ASAN_OPTIONS otherwise);
# leaks are looked for in the replay below, not in each run.
# A smaller quarantine and shorter allocation stacks: the paper target spends
# a third of its time in the allocator otherwise.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:detect_odr_violation=0:allocator_may_return_null=1:quarantine_size_mb=64:malloc_context_size=10
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:symbolize=0
AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1 \
  afl-fuzz -V "$seconds" -m none -t 2000 -i "$corpus/seeds" -o "$out" "${dict[@]}" -- "$program" \
  >"$out/afl.log" 2>&1 || { tail -30 "$out/afl.log" >&2; exit 1; }

stats=$out/default/fuzzer_stats
field() { sed -n "s/^$1 *: *//p" "$stats"; }
crashes=$(field saved_crashes)
hangs=$(field saved_hangs)
echo "target $target: $(field execs_done) executions in $(field run_time) s," \
     "$(field execs_per_sec) execs/s, edges $(field edges_found)/$(field total_edges)," \
     "stability $(field stability), corpus $(field corpus_count), crashes $crashes, hangs $hangs"

# Leaks: the whole queue in one process with LeakSanitizer on.
leaks=0
if ! VELMORA_FUZZ_ROOT= ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=halt_on_error=1 \
     LSAN_OPTIONS=suppressions=$top/tests/lsan.supp:print_suppressions=0 \
     "$program" "$out/default/queue" >"$out/leaks.log" 2>&1; then
  leaks=1
  echo "leaks or faults replaying the queue: $out/leaks.log" >&2
fi
echo "$leaks" >"$out/leaks"
for kind in crashes hangs; do
  ls "$out/default/$kind" 2>/dev/null | grep -v README | sed "s|^|$kind: $out/default/$kind/|" >&2 || true
done
[ "$crashes" = 0 ] && [ "$hangs" = 0 ] && [ "$leaks" = 0 ]
