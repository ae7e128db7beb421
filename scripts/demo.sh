#!/usr/bin/env bash
# Installs what is needed, builds the practice edition and runs a practice
# end to end:
#  1. the bundled practice set (samples/practice) is installed into the
#     system root as the practice folder "C:\Program Files\Velmora练习盘";
#  2. the practice shell Corvane starts a practice on paper 1 of the group
#     计算机基础: the paper is copied, unpacked and backed up, the launch
#     record goes into shared memory, and Velmora is started with the launch
#     token and waited for;
#  3. Velmora reads the launch record, registers its controls and opens the
#     exam screen in practice mode on that paper; the scripted candidate
#     samples/practice/candidate-基础01.txt answers every question through
#     the screen: the objective questions on the answer sheet, the fill-in
#     blanks and the typing text typed into their boxes with key events,
#     the Windows operations in the candidate folder and on the desktop
#     (the desktop, folder properties, archiver, shortcut and text editor
#     steps a person takes there), and hands in through the screen's 交卷
#     button;
#  4. Quillon marks the paper at the hand-in, and the result the screen
#     shows is printed: the total beside the full marks, every question's
#     score, the questions left at 0 on purpose and the marking log;
#     Velmora ends with the practice's result code;
#  5. the same for paper 1 of 办公软件, whose spreadsheet and Word answers
#     the candidate saves as files made by openpyxl and python-docx
#     (tests/peers/office/practice_answers.py).
#
#   scripts/demo.sh [--interactive]
#
# --interactive opens Corvane's window (a display is needed) and leaves the
# practice to a person instead of steps 2 to 4.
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

stage "Building the practice shell, Velmora and the libraries they load ($jobs jobs; [done/total] counts the steps)"
# velmora-program-folder is everything the installed system starts or loads
# by name: Velmora and Corvane, the controls and their registration tool,
# the helpers, the dispatcher Quillon and the graders it loads.
cmake --build "$build" -j "$jobs" --target velmora-program-folder velmora-make-practice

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
  # Not exec: the temporary root is removed once Corvane has ended.
  status=0
  "$build/bin/Corvane" || status=$?
  exit "$status"
fi

export QT_QPA_PLATFORM=offscreen
# The scripted candidate's desktop (the Shell Folders Velmora sets at its
# start) lies in a home of the demo's own, not on the desktop of whoever
# runs it.
export HOME="$VELMORA_ROOT/home"
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
# The Office files the candidate of 办公01 saves, made by its applications'
# stand-ins openpyxl and python-docx (Debian's python3, where setup.sh
# installed them).
export VELMORA_CANDIDATE_FILES="$VELMORA_ROOT/candidate-files"
mkdir -p "$VELMORA_CANDIDATE_FILES"
/usr/bin/python3 tests/peers/office/practice_answers.py "$VELMORA_CANDIDATE_FILES/answer.xlsx" \
  "$VELMORA_CANDIDATE_FILES/answer.docx"

# practice <group> <paper number> <script>: one practice through Corvane,
# worked by the scripted candidate. A practice that hangs must not hang the
# demo; the result must have come.
practice() {
  export VELMORA_SCRIPTED_CANDIDATE="$top/samples/practice/$3"
  stage "Corvane: a practice on paper $2 of the group $1, worked by the scripted candidate"
  echo "    (the candidate's script: samples/practice/$3)"
  local log="$VELMORA_ROOT/practice-$2-$1.out" status=0
  timeout "${VELMORA_DEMO_TIMEOUT:-900}" "$build/bin/Corvane" --practice "$1" "$2" | tee "$log" || status=$?
  if (( status != 0 )) || ! grep -q '^Total: ' "$log"; then
    echo "The practice did not end with a marked hand-in (exit status $status)." >&2
    exit 1
  fi
}
practice 计算机基础 1 candidate-基础01.txt
practice 办公软件 1 candidate-办公01.txt
