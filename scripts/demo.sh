#!/usr/bin/env bash
# Installs what is needed, builds Velmora and runs its main job on the
# bundled sample paper: the paper is marked through the grading
# dispatcher's export and the result is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

bash scripts/setup.sh

build=${VELMORA_DEMO_BUILD:-$top/build/release}
export CCACHE_DIR=${CCACHE_DIR:-$top/build/ccache}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

export QT_QPA_PLATFORM=offscreen
exec "$build/bin/velmora-demo" "$top/samples/paper"
