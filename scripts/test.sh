#!/usr/bin/env bash
# Installs what is needed, builds Velmora with AddressSanitizer and UBSan,
# starts the services the tests need, runs every test with CTest and stops
# the services again. Exits non-zero on any failure. Arguments go to CTest.
#
# The compiler cache is ccache's own folder (~/.cache/ccache unless
# CCACHE_DIR says otherwise), outside the clone, with paths taken relative
# to the clone's parent folder: a fresh clone elsewhere (as CI makes) reuses
# what any earlier build compiled.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

started=$SECONDS
stage=0
stages=5
step() {
  stage=$((stage + 1))
  printf '==> [%d/%d] %s (%ds so far)\n' "$stage" "$stages" "$1" $((SECONDS - started))
}

step "Debian packages"
bash scripts/setup.sh

build=${VELMORA_TEST_BUILD:-$top/build/test}
jobs=$(nproc)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")}
# Debug information names the compiler's folder; leaving it out of the
# cache key lets a clone in another folder hit.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
step "Configure ($build)"
# A whole build with the sanitizers takes about 7 GB; a full disk shows up
# later only as a compiler that cannot write its output.
mkdir -p "$build"
free_kb=$(df -Pk "$build" | awk 'NR == 2 { print $4 }')
echo "==> $((free_kb / 1024 / 1024)) GB free for the build folder"
if [ "$free_kb" -lt $((8 * 1024 * 1024)) ]; then
  echo "==> warning: less than 8 GB free; the build may run out of space" >&2
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
step "Build with $jobs jobs"
cmake --build "$build" -j "$jobs"

step "Test services (MariaDB)"
svc=$(mktemp -d /tmp/velmora-services-XXXXXX)
cleanup() { bash "$top/scripts/mariadb.sh" stop "$svc/mariadb" || true; rm -rf "$svc"; }
trap cleanup EXIT
# A server that does not start stops the run here.
dbenv=$(bash "$top/scripts/mariadb.sh" start "$svc/mariadb")
eval "$dbenv"
# The database is there: tests that need it fail rather than skip.
export VELMORA_REQUIRE_DB=1

export QT_QPA_PLATFORM=offscreen
# Leaks fail their test; the suppressions name outside libraries only.
# LeakSanitizer's record of dynamic TLS is off for the programs the tests
# start as well (tests/testkit/sanitizer_defaults.cpp says why).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Outside reference data (published coders' vectors and programs, sample
# Access databases) is not in the clone; tests that need it skip when it
# is absent, and CTest lists them as not run.
export VELMORA_TESTDATA=${VELMORA_TESTDATA:-$(dirname "$top")/shared/testdata}
if [ -d "$VELMORA_TESTDATA" ]; then
  echo "==> reference data: $VELMORA_TESTDATA"
else
  echo "==> no reference data at $VELMORA_TESTDATA: the tests that need it are skipped" >&2
fi
step "Tests with $jobs jobs"
cd "$build"
status=0
ctest --output-on-failure -j "$jobs" --timeout 600 "$@" || status=$?
printf '==> done in %ds\n' $((SECONDS - started))
exit "$status"
