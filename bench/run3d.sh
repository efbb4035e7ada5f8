#!/usr/bin/env bash
# 3D throughput: our engine against Irrlicht 1.8 (OpenGL driver), Ogre 1.12 (GL3+ with its shader
# generator) and plain OpenGL (the ceiling), side by side under one Xvfb and Mesa. Installs the
# peer libraries, builds into build-bench3d (RelWithDebInfo: the same objects as the test build,
# and symbols for perf), runs every program interleaved and prints fps per program with the ratio
# ours / best peer (the GL ceiling is shown but not counted as a peer).
#
#   bench/run3d.sh            three repetitions (median shown) of every case:
#                             boxes N = 100, 1000, 5000 (textured, lit, each turned every frame),
#                             mesh M = 100000, 1000000 triangles (static), terrain 256 x 256 tiles,
#                             skinned N = 50, 200 animated copies of one model (assimp-testmodels'
#                             Testwuson.X looping its run animation; Irrlicht loads a copy of the
#                             file with that animation set only; Ogre has no loader for it: "-")
#   bench/run3d.sh --quick    one repetition of 10 frames after 2 warm-up frames
#
# Irrlicht's terrain node draws far patches with fewer triangles (its level of detail); the
# column irrlicht-full runs it at full detail, drawing every tile in view as the other programs
# do. The terrain rows' ratio counts Irrlicht as it draws by default; a line under the table
# gives the ratio against Irrlicht at full detail.
#
# BENCH_CASES ("boxes:100 mesh:100000 ..."), BENCH_FRAMES, BENCH_WARMUP and BENCH_REPS override
# the defaults. BENCH_BASELINE=/path/to/an/older/bench_objects adds its column ("before"),
# run interleaved with the rest, to compare two builds of ours in one run. BENCH_KEEP_HEAP=1 runs every program with glibc told to keep freed heap memory
# (no trimming, no mmap for large blocks): llvmpipe allocates its per-frame scene afresh, and
# on a machine where page faults are dear that alone can decide the table.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-bench3d"
source "$ROOT/bench/bench_lib.sh"
bench_parse_args 10 2 "$@"
CASES="${BENCH_CASES:-boxes:100 boxes:1000 boxes:5000 mesh:100000 mesh:1000000 terrain:256 skinned:50 skinned:200}"

PROGRAMS=(bench_objects bench_peer_irrlicht_objects bench_peer_irrlicht_objects bench_peer_ogre_objects
  bench_peer_gl_objects)
NAMES=(zarvo irrlicht irrlicht-full ogre gl)
if [[ -n ${BENCH_BASELINE:-} ]]; then
  PROGRAMS=(before "${PROGRAMS[@]}")
  NAMES=(before "${NAMES[@]}")
fi

if [[ $INNER == 0 ]]; then
  bench_install_missing libirrlicht-dev libogre-1.12-dev assimp-testmodels linux-perf  # linux-perf: for profiling by hand
  bench_build_and_rerun RelWithDebInfo bench_objects bench_peer_irrlicht_objects bench_peer_ogre_objects \
    bench_peer_gl_objects
fi

if [[ ${BENCH_KEEP_HEAP:-0} == 1 ]]; then
  export GLIBC_TUNABLES=glibc.malloc.trim_threshold=4294967295:glibc.malloc.mmap_threshold=4294967295:glibc.malloc.top_pad=268435456
  echo "glibc keeps freed heap memory (BENCH_KEEP_HEAP=1)"
fi
bench_start_results
echo "frames per run: ${FRAMES:-by case} after ${WARMUP:-a tenth as many} warm-up, repetitions: $REPS"
for rep in $(seq "$REPS"); do
  for case in $CASES; do
    scene=${case%%:*} n=${case##*:}
    for k in "${!PROGRAMS[@]}"; do
      exe="$BUILD/bench/${PROGRAMS[$k]}" env=()
      [[ ${NAMES[$k]} == before ]] && exe="$BENCH_BASELINE"
      [[ -x $exe ]] || continue
      if [[ ${NAMES[$k]} == irrlicht-full ]]; then
        [[ $scene == terrain ]] || continue
        env=(BENCH_TERRAIN_FULL_DETAIL=1)
      fi
      frames=$FRAMES warmup=$WARMUP
      if [[ -z $frames ]]; then
        case $case in
          # About three seconds a run or more: shorter runs measured start-up and noise more than frames.
          boxes:100) frames=2000 ;; boxes:1000) frames=500 ;; mesh:1000000) frames=40 ;; skinned:200) frames=50 ;;
          *) frames=150 ;;
        esac
      fi
      [[ -n $warmup ]] || warmup=$(( frames / 10 > 2 ? frames / 10 : 2 ))
      # scene N frames seconds fps peak_kb
      bench_record '[a-z]+ [0-9]+' "$(bench_result_line env "${env[@]}" "$exe" "$scene" "$n" "$frames" "$warmup")" \
        "$rep" "$scene" "$n" "${NAMES[$k]}"
      printf '  rep %d %-7s N=%-8s %-9s %8s fps %8s kB\n' "$rep" "$scene" "$n" "${NAMES[$k]}" "$FPS" "$KB" >&2
    done
  done
done

# Median fps per (scene, N, program); ratio = ours / best peer (Irrlicht or Ogre) of the medians,
# and the median of each repetition's own ratio (the programs of one repetition run back to
# back; the machine's speed drifts between repetitions). The GL column is the ceiling.
python3 - "$RESULTS" "${NAMES[*]}" <<'PY'
import sys, statistics
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
names = sys.argv[2].split()
peers = [n for n in names if n not in ("zarvo", "gl", "before", "irrlicht-full")]
data, reps, order = {}, {}, []
for rep, scene, n, name, fps, kb in rows:
    key = (scene, int(n))
    if key not in order:
        order.append(key)
    if fps != "NA":
        data.setdefault(key + (name,), []).append((float(fps), int(kb)))
        reps.setdefault(key + (rep,), {})[name] = float(fps)
notes = []
print("\nmedian frames per second; peak memory (VmHWM, MB) in brackets")
print(f"{'scene':>8} {'N':>8} " + " ".join(f"{x:>15}" for x in names) + f" {'ours/best':>10} {'per rep':>8} {'ours/gl':>8}")
for scene, n in order:
    med, mem = {}, {}
    for name in names:
        v = data.get((scene, n, name))
        med[name] = statistics.median(f for f, _ in v) if v else None
        mem[name] = max(k for _, k in v) / 1024 if v else None
    ours = med.get("zarvo")
    best = max((med[p] for p in peers if med.get(p)), default=None)
    ratio = f"{ours / best:.2f}" if ours and best else "-"
    per_rep = []
    for (s, k, _), fps in reps.items():
        b = max((v for p, v in fps.items() if p in peers), default=None)
        if s == scene and k == n and b and "zarvo" in fps:
            per_rep.append(fps["zarvo"] / b)
    rep_ratio = f"{statistics.median(per_rep):.2f}" if per_rep else "-"
    gl = f"{ours / med['gl']:.2f}" if ours and med.get("gl") else "-"
    cells = " ".join(f"{med[x]:>8.2f} ({mem[x]:>4.0f})" if med[x] else f"{'-':>15}" for x in names)
    print(f"{scene:>8} {n:>8} {cells} {ratio:>10} {rep_ratio:>8} {gl:>8}")
    # The same rows with Irrlicht at full detail in place of Irrlicht as it draws by default.
    if med.get("irrlicht-full"):
        same = [p if p != "irrlicht" else "irrlicht-full" for p in peers]
        best_same = max((med[p] for p in same if med.get(p)), default=None)
        per_rep_same = []
        for (s, k, _), fps in reps.items():
            b = max((v for p, v in fps.items() if p in same), default=None)
            if s == scene and k == n and b and "zarvo" in fps:
                per_rep_same.append(fps["zarvo"] / b)
        notes.append(f"{scene} {n}, Irrlicht at full detail: ours/best {ours / best_same:.2f}, per rep "
                     f"{statistics.median(per_rep_same):.2f}" if ours and best_same and per_rep_same else "")
    if med.get("before") and ours:
        notes.append(f"{scene} {n}: ours now / before {ours / med['before']:.2f}")
for line in notes:
    if line:
        print(line)
PY
