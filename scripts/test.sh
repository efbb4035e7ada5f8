#!/bin/sh
# Installs what the engine needs, builds everything and runs every test.
# Without a display the tests run under their own Xvfb.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Let ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
export ZARVO_HEADLESS=1 SDL_AUDIODRIVER=dummy
if [ -n "$DISPLAY" ]; then
  ctest --test-dir build --output-on-failure -j2
else
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j2
fi
