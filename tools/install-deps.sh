#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing on Debian 12 or Ubuntu, skipping the package
# manager when everything is already there:
#
#   tools/install-deps.sh          what building and running the program needs
#   tools/install-deps.sh --test   that, and what the tests need besides: the
#                                  private sound servers, the virtual display,
#                                  the accessibility bus, the test and
#                                  benchmark libraries, the checkers, git,
#                                  and a locale with a decimal comma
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

# Building and running: the compiler (with dpkg-dev for packaging, and file,
# which cpack's Debian generator runs on what it packs), Qt and the X client
# library the program watches its windows with, the sound server's client
# library, FFTW for the measurements, Qt's own translations for its standard
# dialogs, and the fonts for the Chinese texts.
PACKAGES=(
  build-essential cmake pkg-config file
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
    git locales
  )
fi

# Runs a command as root, through sudo when not root already; a minimal
# Debian has no sudo, and there only root can install. Asked for only when
# something is missing, so that a user without sudo can run the lab on a
# machine that has everything.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "$0: installing what is missing needs root: run it as root, or install sudo" >&2
    exit 1
  fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The read-out must keep its decimal point under a locale that writes a comma
# (tests/analysis/test_spectrum_analysis.cpp); without such a locale that
# test skips. localedef makes it now, with no running system needed; the
# entry in /etc/locale.gen keeps it when Debian's locale-gen rebuilds the
# locales from that list.
has_comma_locale() { locale -a 2>/dev/null | grep -Eqix 'de_DE\.utf-?8'; }
if [ "$with_tests" = yes ] && ! has_comma_locale; then
  echo "Generating the locale de_DE.UTF-8"
  if [ -f /etc/locale.gen ] && ! grep -Eq '^de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
    echo "de_DE.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
  fi
  as_root localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || true
  if ! has_comma_locale; then
    echo "$0: could not generate the locale de_DE.UTF-8" >&2
    exit 1
  fi
fi
