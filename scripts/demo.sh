#!/bin/sh
# Installs what the engine needs, builds the "Twirl Bust(Sprite)" demo and runs it.
# Without a display it runs under Xvfb for a few seconds and saves what it showed as PNG files.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Let ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target zarvo_demo
cd src/core/demo
if [ -n "$DISPLAY" ]; then
  exec ../../../build/src/core/demo/zarvo_demo
fi
mkdir -p ../../../out
export ZARVO_HEADLESS=1 SDL_AUDIODRIVER=dummy ZARVO_DEMO_CAPTURE="$(cd ../../../out && pwd)"
xvfb-run -a -s "-screen 0 1280x1024x24" ../../../build/src/core/demo/zarvo_demo
echo "The demo ran headless; what it showed is in $ZARVO_DEMO_CAPTURE (demo_screen.png, demo_frames.png)."
