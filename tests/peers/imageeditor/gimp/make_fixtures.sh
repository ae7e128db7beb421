#!/usr/bin/env bash
# Makes the PSD fixtures of this folder with GIMP 2.10 (Script-Fu batch) and
# Debian's python3; run by hand, the files are committed:
#   layers.psd  200 × 100: 标题 (red 50,25-150,75 on a transparent layer),
#               组 1 (a layer group: 组内 2 screen 50 % painted 100,60-130,80,
#               组内 1 painted 5,5-15,15), 小层 (60 × 40 at 10,20, multiply),
#               满层 (filled, hidden), 空层 (transparent), 背景 (white)
#   linked.psd  layers.psd with a "Layer Group information" resource (0x0402)
#               as the editor writes it for linked layers (GIMP keeps links
#               to itself): 标题 and 小层 in link group 1, 背景 and 组内 2 in
#               group 2
# Usage: make_fixtures.sh [FOLDER]   (default: this script's folder)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home gimp-console -i -n -d -f --batch-interpreter plug-in-script-fu-eval -b - >/dev/null <<SCM
(let* ((img (car (gimp-image-new 200 100 RGB)))
       (bg (car (gimp-layer-new img 200 100 RGBA-IMAGE "背景" 100 LAYER-MODE-NORMAL)))
       (empty (car (gimp-layer-new img 200 100 RGBA-IMAGE "空层" 100 LAYER-MODE-NORMAL)))
       (full (car (gimp-layer-new img 200 100 RGBA-IMAGE "满层" 100 LAYER-MODE-NORMAL)))
       (small (car (gimp-layer-new img 60 40 RGBA-IMAGE "小层" 100 LAYER-MODE-MULTIPLY)))
       (group (car (gimp-layer-group-new img)))
       (in1 (car (gimp-layer-new img 200 100 RGBA-IMAGE "组内 1" 100 LAYER-MODE-NORMAL)))
       (in2 (car (gimp-layer-new img 200 100 RGBA-IMAGE "组内 2" 50 LAYER-MODE-SCREEN)))
       (title (car (gimp-layer-new img 200 100 RGBA-IMAGE "标题" 100 LAYER-MODE-NORMAL))))
  (gimp-image-insert-layer img bg 0 0)
  (gimp-context-set-foreground '(255 255 255))
  (gimp-drawable-fill bg FILL-FOREGROUND)
  (gimp-image-insert-layer img empty 0 0)
  (gimp-drawable-fill empty FILL-TRANSPARENT)
  (gimp-image-insert-layer img full 0 0)
  (gimp-context-set-foreground '(0 128 0))
  (gimp-drawable-fill full FILL-FOREGROUND)
  (gimp-item-set-visible full FALSE)
  (gimp-image-insert-layer img small 0 0)
  (gimp-layer-set-offsets small 10 20)
  (gimp-context-set-foreground '(0 0 255))
  (gimp-drawable-fill small FILL-FOREGROUND)
  (gimp-item-set-name group "组 1")
  (gimp-image-insert-layer img group 0 0)
  (gimp-image-insert-layer img in1 group 0)
  (gimp-drawable-fill in1 FILL-TRANSPARENT)
  (gimp-image-select-rectangle img CHANNEL-OP-REPLACE 5 5 10 10)
  (gimp-drawable-edit-fill in1 FILL-FOREGROUND)
  (gimp-image-insert-layer img in2 group 0)
  (gimp-drawable-fill in2 FILL-TRANSPARENT)
  (gimp-image-select-rectangle img CHANNEL-OP-REPLACE 100 60 30 20)
  (gimp-drawable-edit-fill in2 FILL-FOREGROUND)
  (gimp-image-insert-layer img title 0 0)
  (gimp-drawable-fill title FILL-TRANSPARENT)
  (gimp-context-set-foreground '(255 0 0))
  (gimp-image-select-rectangle img CHANNEL-OP-REPLACE 50 25 100 50)
  (gimp-drawable-edit-fill title FILL-FOREGROUND)
  (gimp-selection-none img)
  (file-psd-save RUN-NONINTERACTIVE img title "$out/layers.psd" "$out/layers.psd" 0 0)
  (gimp-image-delete img))
(gimp-quit 0)
SCM
/usr/bin/python3 - "$out/layers.psd" "$out/linked.psd" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
# Header (26), colour mode data, then the image resources section.
at = 26
at += 4 + struct.unpack('>I', data[at:at + 4])[0]
length = struct.unpack('>I', data[at:at + 4])[0]
# Link groups by layer record, bottom first: 背景 空层 满层 小层 </Layer group>
# 组内 1 组内 2 组 1 标题.
groups = [2, 0, 0, 1, 0, 0, 2, 0, 1]
body = struct.pack('>%dH' % len(groups), *groups)
resource = b'8BIM' + struct.pack('>H', 0x0402) + b'\0\0' + struct.pack('>I', len(body)) + body
out = data[:at] + struct.pack('>I', length + len(resource)) + data[at + 4:at + 4 + length] + resource + data[at + 4 + length:]
open(sys.argv[2], 'wb').write(out)
PY
