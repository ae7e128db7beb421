#!/usr/bin/env bash
# The archive coders (LZARI, LZHUF) against the published programs, built
# here from the reference C sources the test vectors were made from, and
# against gzip and zstd, on a generated paper-like pack; ours and theirs
# alternate in the same run. Release build in its own folder. Not a test.
# Usage: archive_bench.sh [megabytes (20)] [runs (5)]
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
megabytes=${1:-20}
runs=${2:-5}
sources=${VELMORA_REFERENCE_SOURCES:-$top/../shared/testdata/reference}
build=${VELMORA_RELEASE_BUILD:-$top/build/release}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target squale_bench
work=$(mktemp -d /tmp/velmora-archive-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ -f "$sources/lzari.c" ] && [ -f "$sources/lzhuf.c" ]; then
  # Outside programs: built for the comparison only, with the flags their
  # README gives.
  mkdir "$work/reference"
  cc -O2 -w -o "$work/reference/lzari" "$sources/lzari.c"
  cc -O2 -w -o "$work/reference/lzhuf" "$sources/lzhuf.c"
  "$build/bin/squale_bench" "$megabytes" "$work/data" "$work/reference" "$runs"
else
  echo "No reference sources in $sources: our coders and gzip alone."
  "$build/bin/squale_bench" "$megabytes" "$work/data"
fi
