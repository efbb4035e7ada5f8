#!/usr/bin/env bash
# Static geometry: the graphics device against the same work in plain GL, for
# (N meshes, M triangles) = (1000, 12), (100, 10000), (1, 1000000), side by side under one Xvfb.
#   bench/device.sh [frames]       (default 60 timed frames after 6 warm-up frames)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-bench"
FRAMES="${1:-60}"
if [[ "${INNER:-0}" == 0 ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVO_BENCH=ON -DZARVO_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target bench_device
  INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export ZARVO_HEADLESS=1
printf '%7s %9s %12s %12s %7s\n' N M "device fps" "GL fps" ratio
for case in "1000 12" "100 10000" "1 1000000"; do
  read -r n m <<<"$case"
  d="$("$BUILD/bench/bench_device" device "$n" "$m" "$FRAMES" 6 | awk '{print $6}')"
  g="$("$BUILD/bench/bench_device" gl "$n" "$m" "$FRAMES" 6 | awk '{print $6}')"
  printf '%7s %9s %12s %12s %7.2f\n' "$n" "$m" "$d" "$g" "$(python3 -c "print($g / $d)")"
done
