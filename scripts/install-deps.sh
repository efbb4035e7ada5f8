#!/bin/sh
# Installs every Debian package the engine, its tests, demo and benchmarks need.
# With --fuzz, also clang and its compiler runtime for the fuzz build (cmake -DZARVO_FUZZ=ON).
# Safe to run again; does nothing costly when all are present.
set -e
PKGS="build-essential cmake ninja-build ccache pkg-config git
 libgtest-dev libgmock-dev
 libsdl2-dev libepoxy-dev libgl1-mesa-dev libgl1-mesa-dri
 libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
 libstb-dev libsndfile1-dev libfluidsynth-dev fluid-soundfont-gm zlib1g-dev
 xvfb xauth xdg-utils doxygen assimp-testmodels libassimp-dev libx11-dev libxcomposite-dev
 glslang-tools glslang-dev libspirv-cross-c-shared-dev"
if [ "${1:-}" = "--fuzz" ]; then
  PKGS="$PKGS clang libclang-rt-14-dev"
fi
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
fi
