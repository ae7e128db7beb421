#!/usr/bin/env bash
# Installs what is needed, builds Velmora with AddressSanitizer and UBSan,
# starts the services the tests need, runs every test with CTest and stops
# the services again. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

bash scripts/setup.sh

build=${VELMORA_TEST_BUILD:-$top/build/test}
jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$top/build/ccache}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
cmake --build "$build" -j "$jobs"

svc=$(mktemp -d /tmp/velmora-services-XXXXXX)
cleanup() { bash "$top/scripts/mariadb.sh" stop "$svc/mariadb" || true; rm -rf "$svc"; }
trap cleanup EXIT
eval "$(bash "$top/scripts/mariadb.sh" start "$svc/mariadb")"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600 "$@"
