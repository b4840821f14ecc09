#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing on Debian 12 or Ubuntu, skipping the package
# manager when everything is already there:
#
#   tools/install-deps.sh          what building and running the program needs
#   tools/install-deps.sh --test   that, and what the tests need besides: the
#                                  private sound servers, the virtual display,
#                                  the accessibility bus, the test and
#                                  benchmark libraries, and the checkers
#
# The first is all that tools/run.sh asks of a user's desktop: no second
# sound server beside the desktop's own, no test tools.
set -euo pipefail

case "${1:-}" in
"") with_tests=no ;;
--test) with_tests=yes ;;
*)
  echo "usage: $0 [--test]" >&2
  exit 2
  ;;
esac

# Building and running: the compiler (with dpkg-dev for packaging), Qt and
# the X client library the program watches its windows with, the sound
# server's client library, FFTW for the measurements, Qt's own translations
# for its standard dialogs, and the fonts for the Chinese texts.
PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev libxcb1-dev qt6-translations-l10n
  libpulse-dev libfftw3-dev
  fonts-wqy-microhei fonts-dejavu-core
)
if [ "$with_tests" = yes ]; then
  PACKAGES+=(
    pulseaudio pulseaudio-utils
    pipewire pipewire-pulse wireplumber dbus
    xvfb xauth x11-utils python3-xlib xdotool
    at-spi2-core python3-pyatspi
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-format shellcheck lintian
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
