#!/usr/bin/env bash
# Runs AFL++ campaigns for many fuzz targets, PARALLEL at a time:
#   scripts/fuzz_campaigns.sh [MINUTES] [PARALLEL] [TARGET...]
# (default 30 minutes, 3 at a time, every folder of tests/fuzz with seeds).
# Builds the targets once (scripts/fuzz.sh --build), copies the program
# folder into the output folder, so later builds in the clone do not touch
# running campaigns, then runs scripts/fuzz.sh for each target at nice 19
# (VELMORA_FUZZ_NICE).
# The output folder is VELMORA_FUZZ_OUT (default fuzz-out beside the clone):
#   <out>/<target>/          afl-fuzz's findings, afl.log, leaks.log
#   <out>/logs/<target>.log  the campaign's own output
#   <out>/summary.md         a table of every finished campaign (rewritten as
#                            each one ends): minutes, executions, execs/s,
#                            edges, stability, crashes, hangs, leaks
# Safe to leave running: it runs from a copy of itself and of fuzz.sh in
# <out>/scripts, so edits and checkouts in the clone do not reach it:
#   setsid nohup scripts/fuzz_campaigns.sh 30 3 >/work/fuzz-out.log 2>&1 &
set -uo pipefail
if [ -z "${VELMORA_FUZZ_TOP:-}" ]; then
  top=$(cd "$(dirname "$0")/.." && pwd)
  out=${VELMORA_FUZZ_OUT:-$(dirname "$top")/fuzz-out}
  mkdir -p "$out/scripts"
  cp "$top/scripts/fuzz_campaigns.sh" "$top/scripts/fuzz.sh" "$out/scripts/"
  VELMORA_FUZZ_TOP=$top VELMORA_FUZZ_OUT=$out exec bash "$out/scripts/fuzz_campaigns.sh" "$@"
fi
top=$VELMORA_FUZZ_TOP
here=$(cd "$(dirname "$0")" && pwd)
cd "$top"
minutes=${1:-30}
parallel=${2:-3}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in tests/fuzz/*/seeds; do targets+=("$(basename "$(dirname "$d")")"); done
fi
out=${VELMORA_FUZZ_OUT:-$(dirname "$top")/fuzz-out}
mkdir -p "$out/logs"
out=$(cd "$out" && pwd)

echo "$(date -u +%FT%TZ) building ${#targets[@]} targets"
"$here/fuzz.sh" --build "${targets[@]}" || { echo "build failed" >&2; exit 1; }
build=${VELMORA_FUZZ_BUILD:-$top/build/fuzz}
rm -rf "$out/bin"
cp -a "$build/bin" "$out/bin"
echo "commit $(git -C "$top" rev-parse --short HEAD 2>/dev/null)$(git -C "$top" diff --quiet 2>/dev/null || echo ' (with changes)')" >"$out/build"

summary() {
  local file=$out/summary.md
  {
    echo "# Fuzzing campaigns ($(cat "$out/build"), written $(date -u +%FT%TZ))"
    echo
    echo "Edges: found / the coverage map's size (the GCC pass does not count a program's edges)."
    echo "Leaks: 1 when the LeakSanitizer replay of the queue failed (logs in <target>/leaks.log)."
    echo
    echo "| target | minutes | execs_done | execs_per_sec | edges found / total | stability | saved_crashes | saved_hangs | leaks |"
    echo "|---|---|---|---|---|---|---|---|---|"
    # Every finished campaign in the folder, this run's and earlier ones'.
    # (Its names are local: the caller's loop has a t of its own.)
    local marker t stats leaks
    for marker in "$out"/*/done; do
      t=$(basename "$(dirname "$marker")")
      stats=$out/$t/default/fuzzer_stats
      [ -f "$stats" ] || continue
      f() { sed -n "s/^$1 *: *//p" "$stats"; }
      leaks=?
      [ -f "$out/$t/leaks" ] && leaks=$(cat "$out/$t/leaks")
      echo "| $t | $(( $(f run_time) / 60 )) | $(f execs_done) | $(f execs_per_sec) | $(f edges_found) / $(f total_edges) | $(f stability) | $(f saved_crashes) | $(f saved_hangs) | $leaks |"
    done
  } >"$file.$BASHPID" && mv "$file.$BASHPID" "$file"
}

run_one() {
  local t=$1
  mkdir -p "$out/$t"
  echo "$(date -u +%FT%TZ) start $t"
  VELMORA_FUZZ_OUT=$out VELMORA_FUZZ_NO_BUILD=1 VELMORA_FUZZ_BIN=$out/bin \
    nice -n "${VELMORA_FUZZ_NICE:-19}" "$here/fuzz.sh" "$t" $(( minutes * 60 )) >"$out/logs/$t.log" 2>&1
  local rc=$?
  touch "$out/$t/done"
  echo "$(date -u +%FT%TZ) end $t (exit $rc): $(grep '^target ' "$out/logs/$t.log" || tail -1 "$out/logs/$t.log")"
  summary
}

running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait
summary
echo "$(date -u +%FT%TZ) all done: $out/summary.md"
