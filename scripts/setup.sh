#!/usr/bin/env bash
# Installs what Lumivane needs on a Debian 12 machine to build, test and package it. Quick when all
# is there. `./scripts/setup.sh --extras` also installs the tools that only a developer uses: the
# Python plot program that bench/startup compares the start with, a virtual X server and
# screenshots to look at the windows, and socat for serial experiments by hand.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  git g++ cmake ninja-build clang-format ccache mold
  qt6-base-dev qt6-svg-dev qt6-serialport-dev libqcustomplot-dev qt6-qpa-plugins
  libspdlog-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-open-sans fonttools nodejs npm
  libeigen3-dev python3-scipy python3-serial
  dpkg-dev lintian help2man appstream desktop-file-utils
)
EXTRAS=(python3-pyqt6 python3-pyqtgraph xvfb xauth imagemagick socat)
if [ "${1:-}" = "--extras" ]; then
  PACKAGES+=("${EXTRAS[@]}")
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    # nodejs/npm may come from elsewhere than Debian; a working command is enough.
    case "$pkg" in
      nodejs) command -v node >/dev/null && continue ;;
      npm) command -v npm >/dev/null && continue ;;
    esac
    missing+=("$pkg")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  # Without the packages these merely recommend (documentation, desktop themes, a second Qt and
  # Python's plotting stack), which nothing here uses: a third fewer packages to fetch and unpack.
  # The window-system plug-ins (qt6-qpa-plugins), which the program needs on a desktop, are only
  # recommended by Qt's GUI library, so the list above names them.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Icon fonts, pinned in package-lock.json. Reinstalled only when the lock changes.
stamp=node_modules/.lumivane-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
