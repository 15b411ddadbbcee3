#!/usr/bin/env bash
# Installs every Debian 12 package the build, the programs and the tests need. Idempotent.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config git
      qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
      libsqlcipher-dev sqlcipher libcurl4-openssl-dev
      libbenchmark-dev libgtest-dev
      xvfb xauth imagemagick poppler-utils fonts-liberation ripgrep
      qt6-translations-l10n python3 python3-aiosmtpd openssl exim4-daemon-light
      qt6-multimedia-dev qtkeychain-qt6-dev xdg-utils chromium
      qt6-charts-dev libqt6opengl6-dev
      cups-daemon cups-client printer-driver-cups-pdf
      libpq-dev postgresql gnome-keyring dbus-daemon libglib2.0-bin
      dpkg-dev debhelper fakeroot lintian appstream desktop-file-utils
      build-essential shared-mime-info man-db)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
