#!/usr/bin/env bash
# Sprite throughput: our engine against SDL2's renderer, SFML and Allegro, side by side under one
# Xvfb. Installs the peer libraries, builds into build-bench, runs every program interleaved for
# N = 1000, 10000, 50000, 100000 in the plain and the rotation case, and prints fps per program
# with the ratio ours / best peer, and each program's peak memory (resident set high-water mark).
#
#   bench/run.sh            three repetitions (median shown); every program draws the same
#                           frames for one N: 600 for N = 1000, 120 for 10000, 40 for 50000,
#                           30 for 100000 (others: 20), after a tenth as many warm-up frames
#   bench/run.sh --quick    one repetition of 20 frames after 5 warm-up frames
#
# BENCH_COUNTS, BENCH_MODES ("plain rot"), BENCH_FRAMES, BENCH_WARMUP and BENCH_REPS override
# the defaults (a slow program at large N can take very long per frame). BENCH_BASELINE=/path/to/
# an older bench_sprites adds its column ("before"), run interleaved with the rest and not counted
# as a peer, to compare two builds of ours in one run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-bench"
source "$ROOT/bench/bench_lib.sh"
bench_parse_args 20 5 "$@"
COUNTS="${BENCH_COUNTS:-1000 10000 50000 100000}"
MODES="${BENCH_MODES:-plain rot}"

PROGRAMS=(bench_sprites bench_peer_sdl2 bench_peer_sfml bench_peer_allegro)
NAMES=(zarvo sdl2 sfml allegro)
if [[ -n ${BENCH_BASELINE:-} ]]; then
  PROGRAMS=(before "${PROGRAMS[@]}")
  NAMES=(before "${NAMES[@]}")
fi

if [[ $INNER == 0 ]]; then
  # linux-perf: for profiling runs by hand; mesa-utils: glxinfo names the renderer.
  bench_install_missing libsfml-dev liballegro5-dev linux-perf mesa-utils
  bench_build_and_rerun Release bench_sprites bench_peer_sdl2 bench_peer_sfml bench_peer_allegro
fi

bench_start_results
echo "frames per run: ${FRAMES:-by N} after ${WARMUP:-a tenth as many} warm-up, repetitions: $REPS"
for rep in $(seq "$REPS"); do
  for mode in $MODES; do
    for n in $COUNTS; do
      for k in "${!PROGRAMS[@]}"; do
        exe="$BUILD/bench/${PROGRAMS[$k]}"
        [[ ${NAMES[$k]} == before ]] && exe="$BENCH_BASELINE"
        [[ -x $exe ]] || continue
        frames=$FRAMES warmup=$WARMUP
        if [[ -z $frames ]]; then
          case $n in 1000) frames=600 ;; 10000) frames=120 ;; 50000) frames=40 ;; 100000) frames=30 ;; *) frames=20 ;; esac
        fi
        [[ -n $warmup ]] || warmup=$(( frames / 10 > 5 ? frames / 10 : 5 ))
        args=("$n" "$frames" "$warmup"); [[ $mode == rot ]] && args+=(rot)
        # N frames seconds fps peak_kb
        bench_record '[0-9]+' "$(bench_result_line "$exe" "${args[@]}")" "$rep" "$mode" "$n" "${NAMES[$k]}"
        printf '  rep %d %-5s N=%-6s %-8s %8s fps %8s kB\n' "$rep" "$mode" "$n" "${NAMES[$k]}" "$FPS" "$KB" >&2
      done
    done
  done
done

# Median fps per (mode, N, program); ratio = ours / best peer of the medians, and the median
# of each repetition's own ratio (the machine's speed drifts between repetitions; the programs
# of one repetition run back to back).
python3 - "$RESULTS" "${NAMES[*]}" <<'PY'
import sys, statistics
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
names = sys.argv[2].split()
data, reps = {}, {}
for rep, mode, n, name, fps, kb in rows:
    if fps != "NA":
        data.setdefault((mode, int(n), name), []).append((float(fps), kb))
        reps.setdefault((mode, int(n), rep), {})[name] = float(fps)
for mode in ("plain", "rot"):
    title = "moving sprites" if mode == "plain" else "moving sprites with rotation and per-sprite alpha"
    print(f"\n{title} (median fps; median peak MB of each program)")
    print(f"{'N':>7} " + " ".join(f"{x:>9}" for x in names) + f" {'ours/best':>10} {'per rep':>8}" +
          (f" {'/before':>8}" if "before" in names else "") + "  " +
          " ".join(f"{x + ' MB':>10}" for x in names))
    for n in sorted({k[1] for k in data if k[0] == mode}):
        med = {}
        for name in names:
            v = data.get((mode, n, name))
            med[name] = statistics.median(f for f, _ in v) if v else None
        peers = [v for k, v in med.items() if k not in ("zarvo", "before") and v]
        ours = med.get("zarvo")
        ratio = f"{ours / max(peers):.2f}" if ours and peers else "-"
        per_rep = []
        for (m, k, _), fps in reps.items():
            best = max((v for p, v in fps.items() if p not in ("zarvo", "before")), default=None)
            if m == mode and k == n and best and "zarvo" in fps:
                per_rep.append(fps["zarvo"] / best)
        rep_ratio = f"{statistics.median(per_rep):.2f}" if per_rep else "-"
        # Ours against the older build: the median of each repetition's ratio.
        vs_before = [fps["zarvo"] / fps["before"] for (m, k, _), fps in reps.items()
                     if m == mode and k == n and fps.get("before") and "zarvo" in fps]
        if vs_before:
            rep_ratio += f" {statistics.median(vs_before):>8.2f}"
        mb = []
        for name in names:
            kbs = [int(k) for _, k in data.get((mode, n, name), []) if k.isdigit()]
            mb.append(f"{statistics.median(kbs) / 1024:>10.1f}" if kbs else f"{'-':>10}")
        cells = " ".join(f"{med[x]:>9.2f}" if med[x] else f"{'-':>9}" for x in names)
        print(f"{n:>7} {cells} {ratio:>10} {rep_ratio:>8}  {' '.join(mb)}")
PY
