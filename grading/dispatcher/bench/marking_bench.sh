#!/usr/bin/env bash
# CPU time of marking a generated paper beside `cat` of its files,
# alternating (see mark_bench.cpp). Release build in its own folder. Not a
# test.
# Usage: marking_bench.sh [questions (100)] [markings (9)]
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
build=${VELMORA_RELEASE_BUILD:-$top/build/release}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target mark_bench
"$build/bin/mark_bench" "${1:-100}" "${2:-9}"
