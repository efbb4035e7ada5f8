#!/bin/sh
# Installs the engine into a temporary prefix, builds examples/standalone against it twice
# (CMake's find_package, and pkg-config) and runs both builds headless for a few frames.
# Arguments: the build folder, the source folder.
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" > "$work/install.log"

run() {
  shot=$work/$(basename "$1").png
  ZARVO_HEADLESS=1 SDL_AUDIODRIVER=dummy ZARVO_EXIT_AFTER_FRAMES=5 ZARVO_SCREENSHOT="$shot" "$1"
  test -s "$shot" || { echo "$1 left no screenshot"; exit 1; }
}

# The program's own project finds the package; only the prefix is given.
cmake -S "$source/examples/standalone" -B "$work/with-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" > "$work/configure.log"
cmake --build "$work/with-cmake" > "$work/build.log"
run "$work/with-cmake/hello_zarvo"

# A plain compiler line with pkg-config's flags.
pcdir=$(dirname "$(find "$prefix" -name zarvo.pc | head -n 1)")
flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs zarvo)
# shellcheck disable=SC2086
c++ -std=c++20 "$source/examples/standalone/main.cpp" $flags -o "$work/hello_pkgconfig"
run "$work/hello_pkgconfig"
echo "installed package used through find_package and pkg-config"
