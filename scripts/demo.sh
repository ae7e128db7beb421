#!/usr/bin/env bash
# Installs what is needed, builds Velmora's demo and runs its main job on
# the bundled sample paper: the paper is written as a candidate's exam
# folder, marked through the grading dispatcher's export, and the total, the
# score of every question and the marking log are printed.
#
# Only the demo program and the libraries it loads are built (no tests);
# each stage says what it does, and the build shows Ninja's own step
# counter. The system root is a temporary folder unless VELMORA_ROOT names
# one.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

stage() { printf '\n==> %s\n' "$*"; }

stage "Checking the Debian packages (scripts/setup.sh; installs what is missing)"
bash scripts/setup.sh

build=${VELMORA_DEMO_BUILD:-$top/build/release}
jobs=${VELMORA_JOBS:-$(nproc)}
# ccache's own folder, shared with the test build and with clones elsewhere.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
stage "Configuring the build in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

stage "Building the demo and the libraries it loads ($jobs jobs; [done/total] counts the steps)"
# velmora-demo depends on the dispatcher and every library the dispatcher
# loads by name that this build has.
cmake --build "$build" -j "$jobs" --target velmora-demo

if [[ -z "${VELMORA_ROOT:-}" ]]; then
  VELMORA_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/velmora-demo-XXXXXX")
  trap 'rm -rf "$VELMORA_ROOT"' EXIT
fi
export VELMORA_ROOT
export QT_QPA_PLATFORM=offscreen
stage "Marking the sample paper samples/sample-paper.txt"
"$build/bin/velmora-demo" "$top/samples/sample-paper.txt"
