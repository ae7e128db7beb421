#!/usr/bin/env bash
# Installs what is needed, builds the practice edition and runs it:
#  1. the bundled practice set (samples/practice) is installed into the
#     system root as the practice folder "C:\Program Files\Velmora练习盘";
#  2. the practice shell Corvane starts a practice on its first paper of
#     the group 计算机基础: the paper is copied, unpacked and backed up, the
#     launch record goes into shared memory, and Velmora is started with the
#     launch token and waited for;
#  3. the bundled sample paper, answered, is marked through the grading
#     dispatcher's export: the total, every question's score and the
#     marking log are printed.
#
#   scripts/demo.sh [--interactive]
#
# --interactive opens Corvane's window (a display is needed) and leaves the
# practice to a person instead of steps 2 and 3.
#
# Only the programs and the libraries they load are built (no tests); each
# stage says what it does, and the build shows Ninja's own step counter. The
# system root is a temporary folder unless VELMORA_ROOT names one.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
interactive=0
[[ "${1:-}" == "--interactive" ]] && interactive=1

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

stage "Building the practice shell, Velmora, the demo and the libraries they load ($jobs jobs; [done/total] counts the steps)"
# Corvane depends on Velmora, Squale and Miradel; velmora-demo on the
# dispatcher and every library the dispatcher loads by name that this build
# has.
cmake --build "$build" -j "$jobs" --target Corvane velmora-make-practice velmora-demo

if [[ -z "${VELMORA_ROOT:-}" ]]; then
  VELMORA_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/velmora-demo-XXXXXX")
  trap 'rm -rf "$VELMORA_ROOT"' EXIT
fi
export VELMORA_ROOT
practice="$VELMORA_ROOT/drive_c/Program Files/Velmora练习盘"

stage "Installing the practice set samples/practice into $practice"
"$build/bin/velmora-make-practice" "$top/samples/practice" "$practice"
(cd "$practice" && find TestDir -name '*.hlc' | sort | sed 's/^/    /')

if (( interactive )); then
  stage "Starting Corvane; the practice is yours (close it with 退出)"
  exec "$build/bin/Corvane"
fi

export QT_QPA_PLATFORM=offscreen
stage "Corvane: a practice on paper 1 of the group 计算机基础"
"$build/bin/Corvane" --practice 计算机基础 1
echo "    the exam folder D:\\KS\\EXAM as Velmora finds it:"
(cd "$VELMORA_ROOT/drive_d/KS/EXAM" && find . -mindepth 1 | sort | sed 's/^/      /')
echo "    (Velmora's practice start opens the exam screen once it is built; until then Velmora ends at once.)"

stage "Marking the answered sample paper samples/sample-paper.txt"
"$build/bin/velmora-demo" "$top/samples/sample-paper.txt"
