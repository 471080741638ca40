#!/bin/sh
# Installs the Debian packages the engine builds with, only those missing.
set -e
pkgs="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config ccache
  libsdl2-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libfaad-dev
  libogg-dev libtheora-dev libvorbis-dev nlohmann-json3-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev
  fonts-dejavu-core
  libexpat1-dev"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi
