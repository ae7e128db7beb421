#!/usr/bin/env bash
# Installs the file manager's actions of the system (file-manager actions,
# which libfm and other file managers read) into a folder, their programs
# taken from a program folder:
#   install.sh PROGRAM_FOLDER ACTIONS_FOLDER
# Each file is written beside its final name and renamed into place.
set -euo pipefail
bin=$1
actions=$2
# The folder stands unquoted in each Exec line and in sed's replacement.
if [[ ! "$bin" =~ ^/[A-Za-z0-9/._+-]*$ ]]; then
  echo "file actions: the program folder must be an absolute path of letters, digits and / . _ + -: $bin" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$actions"
for f in "$here"/*.desktop; do
  name=$(basename "$f")
  sed "s|@PROGRAM_FOLDER@|$bin|g" "$f" > "$actions/.$name.part"
  chmod 644 "$actions/.$name.part"
  mv -f "$actions/.$name.part" "$actions/$name"
done
