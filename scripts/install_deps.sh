#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Quick when everything is already there: it asks dpkg first.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libicu-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev fonts-dejavu-core
  xvfb xauth x11-utils openbox
  python3-dbfread poppler-utils libxml2-utils
  pxlib-dev libgsf-1-dev python3-openpyxl python3-xlrd unrtf
  libzint-dev zbar-tools libwmf-bin qt6-image-formats-plugins
  libzip-dev libxlsxwriter-dev
  qt6-declarative-dev
  libcurl4-openssl-dev libssl-dev
  qt6-svg-dev libpoppler-qt6-dev libgif-dev libemf-dev python3-odf python3-docx ghostscript
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); else
    echo "These packages are missing and root rights are needed to install them: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
