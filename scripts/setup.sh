#!/usr/bin/env bash
# Installs the system packages Tolvin needs to build and run; with --tests, also those its tests need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libgl-dev fonts-dejavu-core
    libgumbo-dev libxcb1-dev libxcb-xfixes0-dev libxcb-xinput-dev libxcb-shape0-dev
    zsh lsof procps
    qt6-wayland libwayland-dev qt6-base-private-dev plasma-wayland-protocols
)
# The tests' desktop: X and Wayland sessions with trays and window managers, the fonts the screens are
# checked in, a private session bus, and the format check.
test_packages=(
    fonts-noto-core fonts-cantarell fonts-liberation2
    iproute2 clang-format dbus-daemon
    xvfb trayer openbox icewm libx11-dev libxtst-dev x11-utils xcompmgr
    weston kwin-wayland libgl1-mesa-dri
    xdg-desktop-portal xdg-desktop-portal-gtk qt6-gtk-platformtheme metacity xfwm4 fluxbox kwin-x11
)
if [ "${1:-}" = "--tests" ]; then
    packages+=("${test_packages[@]}")
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The icon set embedded at build time: npm package lucide-static, at the version and checksum pinned in
# package.json and package-lock.json. Its install scripts are not run.
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v npm >/dev/null 2>&1; then
    echo "Installing: nodejs npm"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nodejs npm
fi
pinned=$(sed -n 's/.*"lucide-static": "\([^"]*\)".*/\1/p' "$root/package.json")
installed=$(sed -n 's/^  "version": "\([^"]*\)".*/\1/p' "$root/node_modules/lucide-static/package.json" 2>/dev/null || true)
if [ "$pinned" != "$installed" ]; then
    echo "Installing: lucide-static $pinned"
    (cd "$root" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
