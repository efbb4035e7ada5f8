# Shell functions the table scripts share (bench/run.sh, bench/run3d.sh); sourced, not run.
# They expect ROOT (the checkout) and BUILD (the build folder) to be set.

# Reads the scripts' options: --quick (one repetition of QUICK_FRAMES frames after QUICK_WARMUP
# warm-up frames) and --inner (already under Xvfb); BENCH_REPS, BENCH_FRAMES and BENCH_WARMUP
# override. Sets REPS, FRAMES, WARMUP, INNER and ARGS (the arguments as given).
bench_parse_args() {
  local quick_frames=$1 quick_warmup=$2 arg
  shift 2
  ARGS=("$@")
  REPS=3 FRAMES="" WARMUP="" INNER=0
  for arg in "$@"; do
    case "$arg" in
      --quick) REPS=1 FRAMES=$quick_frames WARMUP=$quick_warmup ;;
      --inner) INNER=1 ;;
      *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
    esac
  done
  REPS="${BENCH_REPS:-$REPS}" FRAMES="${BENCH_FRAMES:-$FRAMES}" WARMUP="${BENCH_WARMUP:-$WARMUP}"
}

# Installs those of the named Debian packages that are missing.
bench_install_missing() {
  local need=() pkg
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
  done
  if ((${#need[@]})); then
    local sudo=""; [[ $(id -u) == 0 ]] || sudo=sudo
    $sudo apt-get install -y "${need[@]}"
  fi
}

# Builds the named programs (build type first) with the peers into BUILD, then runs this script
# again under Xvfb, so that every program runs under the same X server and Mesa.
bench_build_and_rerun() {
  local type=$1
  shift
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DZARVO_BENCH=ON -DZARVO_BENCH_PEERS=ON \
    -DZARVO_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target "$@"
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "${ARGS[@]}" --inner
}

# Under Xvfb: the headless settings, the results file RESULTS (removed on exit) and the
# renderer's name.
bench_start_results() {
  export ZARVO_HEADLESS=1 SDL_AUDIODRIVER=dummy
  RESULTS="$(mktemp)"
  trap 'rm -f "$RESULTS"' EXIT
  echo "Mesa: $(glxinfo -B 2>/dev/null | grep -m1 'OpenGL renderer' | cut -d: -f2- || echo unknown)"
}

# The last line a program printed (empty when it printed nothing or took over half an hour).
bench_result_line() {
  timeout 1800 "$@" 2>/dev/null | tail -n1 || true
}

# Records one run in RESULTS as "<fields...> fps peak_kb" from a program's result line: its
# leading fields matching the regex LEAD, then frames seconds fps peak_kb (NA NA when the line
# is not such a line). Sets FPS and KB.
bench_record() {
  local lead=$1 line=$2
  shift 2
  local re="^$lead [0-9]+ [0-9.]+ [0-9.]+ [0-9]+\$" fields
  if [[ $line =~ $re ]]; then
    read -r -a fields <<<"$line"
    FPS=${fields[-2]} KB=${fields[-1]}
  else
    FPS=NA KB=NA
  fi
  echo "$* $FPS $KB" >>"$RESULTS"
}
