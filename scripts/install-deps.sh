#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the program.
# Idempotent: packages already present are skipped. Works as root or through sudo.
set -euo pipefail

BUILD_PKGS=(
  build-essential cmake ninja-build pkg-config
  libwxgtk3.2-dev libgtk-3-dev libepoxy-dev
  libavcodec-dev libavformat-dev libavutil-dev libswresample-dev libswscale-dev
  libssl-dev nlohmann-json3-dev libasound2-dev libgtest-dev
)
TEST_PKGS=(
  clang ffmpeg
  gstreamer1.0-tools gstreamer1.0-rtsp gir1.2-gst-rtsp-server-1.0 python3-gi
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
  xvfb xauth libgl1-mesa-dri imagemagick xdotool dbus x11-utils
  desktop-file-utils appstream file
  fuse3 python3-fusepy
)

want=("${BUILD_PKGS[@]}")
if [ "${1:-}" = "--test" ]; then want+=("${TEST_PKGS[@]}"); fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
