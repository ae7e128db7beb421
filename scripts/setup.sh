#!/usr/bin/env bash
# Installs every Debian package Velmora needs to build, test and run, and
# the Chinese font names the papers ask for (scripts/chinese_font_names.py).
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
  xdotool x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy x11-apps netpbm
  xdg-utils mousepad mtpaint pcmanfm
  default-jdk-headless
  python3-openpyxl python3-docx python3-pil
  libreoffice-calc libreoffice-writer libreoffice-impress unoconv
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

# 宋体 and 黑体 in the applications' font lists: font files of those family
# names, made from the Debian fonts above, in a folder of fontconfig's own
# list (no configuration file is added).
fonts=/usr/local/share/fonts/velmora
names="$(dirname "$0")/chinese_font_names.py"
if ! /usr/bin/python3 "$names" --check "$fonts"; then
  $SUDO /usr/bin/python3 "$names" "$fonts"
  $SUDO fc-cache "$(dirname "$fonts")"
fi
