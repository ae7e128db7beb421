#!/usr/bin/env bash
# Installs what is needed, builds Velmora and runs its main job on the
# bundled sample paper: the paper is written as a candidate's exam folder,
# marked through the grading dispatcher's export, and the total, the score
# of every question and the marking log are printed.
#
# The system root is a temporary folder unless VELMORA_ROOT names one.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

bash scripts/setup.sh

build=${VELMORA_DEMO_BUILD:-$top/build/release}
jobs=${VELMORA_JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$top/build/ccache}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Everything, so that every grader library that exists can mark its
# questions.
cmake --build "$build" -j "$jobs" >/dev/null

if [[ -z "${VELMORA_ROOT:-}" ]]; then
  VELMORA_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/velmora-demo-XXXXXX")
  trap 'rm -rf "$VELMORA_ROOT"' EXIT
fi
export VELMORA_ROOT
export QT_QPA_PLATFORM=offscreen
"$build/bin/velmora-demo" "$top/samples/sample-paper.txt"
