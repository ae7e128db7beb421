#!/usr/bin/env bash
# Runs one fuzzing campaign with AFL++:
#   scripts/fuzz.sh TARGET [SECONDS]      (default 600 seconds)
# TARGET is a folder of tests/fuzz (its seeds/ and TARGET.dict are used);
# the program is fuzz_TARGET, built from TARGET_fuzz.cpp beside the code with
# afl-g++ (assembler instrumentation), AddressSanitizer and UBSan in its own
# build folder (build/fuzz, or VELMORA_FUZZ_BUILD). Findings land in
# build/fuzz/out/TARGET. Afterwards the whole queue is replayed once with
# LeakSanitizer on. Prints the campaign's figures; exits non-zero when it
# found a crash, a hang or a leak. VELMORA_FUZZ_JOBS sets the build's jobs
# (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}
corpus=$top/tests/fuzz/$target
[ -d "$corpus/seeds" ] || { echo "fuzz.sh: no seeds in $corpus/seeds" >&2; exit 2; }

# AFL++ is needed here only, not by the tests.
if ! command -v afl-fuzz >/dev/null || ! command -v afl-g++ >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y afl++ >/dev/null; else sudo apt-get install -y afl++ >/dev/null; fi
fi

build=${VELMORA_FUZZ_BUILD:-$top/build/fuzz}
jobs=${VELMORA_FUZZ_JOBS:-4}
export CCACHE_DIR=${CCACHE_DIR:-$top/build/ccache}
# Optimised enough to fuzz quickly, with assertions and debug information.
CC=afl-gcc CXX=afl-g++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target "fuzz_$target"
program=$build/bin/fuzz_$target

out=$build/out/$target
rm -rf "$out"
mkdir -p "$out"
# One system root for every run of the campaign, in a folder of its own.
export TMPDIR=$build/tmp/$target
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
export VELMORA_FUZZ_ROOT=$TMPDIR/root
export QT_QPA_PLATFORM=offscreen
dict=()
[ -f "$corpus/$target.dict" ] && dict=(-x "$corpus/$target.dict")

# A run is a whole process (afl-g++ has no persistent mode), a few per second
# on a busy machine: trimming the larger seeds would take the whole campaign.
export AFL_DISABLE_TRIM=${AFL_DISABLE_TRIM:-1}
AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 \
  afl-fuzz -V "$seconds" -m none -t 2000 -i "$corpus/seeds" -o "$out" "${dict[@]}" -- "$program" @@ \
  >"$out/afl.log" 2>&1 || { tail -30 "$out/afl.log" >&2; exit 1; }

stats=$out/default/fuzzer_stats
field() { sed -n "s/^$1 *: *//p" "$stats"; }
crashes=$(field saved_crashes)
hangs=$(field saved_hangs)
echo "target $target: $(field execs_done) executions in $(field run_time) s," \
     "$(field execs_per_sec) execs/s, edges $(field edges_found)/$(field total_edges)," \
     "corpus $(field corpus_count), crashes $crashes, hangs $hangs"

# Leaks: the whole queue in one process with LeakSanitizer on.
leaks=0
if ! VELMORA_FUZZ_ROOT= ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
     LSAN_OPTIONS=suppressions=$top/tests/fuzz/lsan.supp:print_suppressions=0 \
     "$program" "$out/default/queue" >"$out/leaks.log" 2>&1; then
  leaks=1
  echo "leaks or faults replaying the queue: $out/leaks.log" >&2
fi
for kind in crashes hangs; do
  ls "$out/default/$kind" 2>/dev/null | grep -v README | sed "s|^|$kind: $out/default/$kind/|" >&2 || true
done
rm -rf "$TMPDIR"
[ "$crashes" = 0 ] && [ "$hangs" = 0 ] && [ "$leaks" = 0 ]
