#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the
# program need.
# Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  clang libclang-rt-14-dev clang-format
  libgtest-dev
  qt6-base-dev libqt6sql6-odbc qt6-qpa-plugins qt6-translations-l10n
  libgl-dev libxcb1-dev
  mdbtools mdbtools-dev libglib2.0-dev odbc-mdbtools
  unixodbc unixodbc-dev odbcinst
  libicu-dev libssl-dev
  libsqliteodbc sqlite3 libsqlite3-dev
  python3-pyodbc python3-pandas
  php-cli php8.2-odbc libdbi-perl libdbd-odbc-perl
  libreoffice-base-nogui python3-uno
  fonts-noto-cjk fonts-arphic-uming fonts-liberation2 libfontconfig-dev
  xvfb xauth x11-utils openbox xdotool imagemagick
  at-spi2-core python3-pyatspi dbus-x11
  dpkg-dev fakeroot file desktop-file-utils appstream lintian man-db gettext
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
