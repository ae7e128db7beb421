#!/usr/bin/env bash
# Installs every Debian package Velmora needs to build, test and run, and
# the Chinese font names the papers ask for (scripts/chinese_font_names.py)
# and the file manager's actions of the system (platform/desktop/file_actions:
# 属性, 压缩(zipped)文件夹, 创建快捷方式), which start the programs of the
# program folder $VELMORA_PROGRAM_FOLDER (default: build/release/bin here).
# Idempotent: packages and fonts already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git lld
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libmariadb-dev mariadb-server mariadb-client
  unixodbc-dev odbc-mariadb
  libcurl4-openssl-dev libxml2-dev libx11-dev libxrandr-dev libattr1-dev attr
  fonts-wqy-zenhei fonts-arphic-gbsn00lp fontconfig python3-fonttools xvfb xauth
  python3 curl wget lftp procps
  wrk python3-pyftpdlib nginx vsftpd
  liblnk-utils iproute2
  openssl gzip
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-chi-sim libzip-dev unzip zip uuid-dev
  python3-psd-tools
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  gstreamer1.0-plugins-ugly gstreamer1.0-x gstreamer1.0-tools sox
  chromium
  chrony socat
  unrtf libgumbo-dev
  xdotool x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy x11-apps netpbm openbox
  xdg-utils mousepad mtpaint pcmanfm
  libfm-modules
  fcitx5 fcitx5-chinese-addons fcitx5-frontend-qt6 fcitx5-frontend-gtk3 fcitx5-frontend-gtk2 dbus-daemon dbus-bin
  xarchiver
  default-jdk-headless
  python3-openpyxl python3-docx python3-pil python3-gi
  libreoffice-calc libreoffice-writer libreoffice-impress unoconv python3-uno
  mdbtools mdbtools-dev
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The exam computer's openbox (scripts/openbox/rc.xml: one desktop, no keys
# that show the desktop or move to or send to another, and a window menu of
# its own, exam-window-menu.xml, without openbox's "Send to desktop") in the
# system-wide place openbox reads for every account that has no rc.xml of
# its own; an account's own ~/.config/openbox/rc.xml is left as it is.
# Debian ships no file of the menu's name; the menu goes first, so that the
# rc.xml that names it never stands there without it. Debian's rc.xml is
# diverted to rc.xml.distrib, so that an upgrade of openbox keeps this one.
obmenu=/etc/xdg/openbox/exam-window-menu.xml
if ! cmp -s "$(dirname "$0")/openbox/exam-window-menu.xml" "$obmenu"; then
  $SUDO install -D -m 644 "$(dirname "$0")/openbox/exam-window-menu.xml" "$obmenu.part"
  $SUDO mv -f "$obmenu.part" "$obmenu"
fi
obrc=/etc/xdg/openbox/rc.xml
if ! cmp -s "$(dirname "$0")/openbox/rc.xml" "$obrc"; then
  if ! dpkg-divert --list "$obrc" | grep -q .; then
    $SUDO dpkg-divert --local --rename --divert "$obrc.distrib" --add "$obrc"
  fi
  $SUDO install -D -m 644 "$(dirname "$0")/openbox/rc.xml" "$obrc.part"
  $SUDO mv -f "$obrc.part" "$obrc"
fi

# 宋体 and 黑体 in the questions' LibreOffice font lists: font files of those
# family names, made from the Debian fonts above, in a folder of their own
# with a fontconfig configuration that adds it to the system's. Only the
# LibreOffice the exam screen starts reads that configuration
# (FONTCONFIG_FILE), so other programs keep the faces they had.
fonts=/usr/local/share/velmora/fonts
names="$(dirname "$0")/chinese_font_names.py"
if [ -d /usr/local/share/fonts/velmora ]; then
  # An earlier set-up put them in fontconfig's own list.
  $SUDO rm -rf /usr/local/share/fonts/velmora
  $SUDO fc-cache /usr/local/share/fonts
fi
conf="<?xml version=\"1.0\"?>
<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">
<fontconfig>
  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>
  <dir>$fonts</dir>
</fontconfig>"
if ! /usr/bin/python3 "$names" --check "$fonts" || [ "$(cat "$fonts/fonts.conf" 2>/dev/null)" != "$conf" ]; then
  $SUDO /usr/bin/python3 "$names" "$fonts"
  printf '%s\n' "$conf" | $SUDO tee "$fonts/.fonts.conf.part" > /dev/null
  $SUDO mv -f "$fonts/.fonts.conf.part" "$fonts/fonts.conf"
  $SUDO env FONTCONFIG_FILE="$fonts/fonts.conf" fc-cache "$fonts"
fi

# libfm (pcmanfm) reads file-manager actions from the data folders; its
# modules (libfm-modules above) show them and make Tools > Find Files work.
top=$(cd "$(dirname "$0")/.." && pwd)
$SUDO bash "$top/platform/desktop/file_actions/install.sh" "${VELMORA_PROGRAM_FOLDER:-$top/build/release/bin}" \
  /usr/local/share/file-manager/actions
