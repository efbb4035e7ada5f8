#!/bin/sh
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ and runs the
# fuzz smoke passes and the tests of damaged and hostile input under them.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVO_SANITIZE=ON -DZARVO_BENCH=OFF
cmake --build build-sanitize
export ZARVO_HEADLESS=1 SDL_AUDIODRIVER=dummy
# A damaged file may make a library ask for an absurd amount of memory; as in a normal build, the
# request fails (bad_alloc) and the file is refused, rather than the sanitizer ending the test.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The fuzz smoke passes, every test of truncated, mutated, lying or hostile input, and the tests
# of objects, images and instances deleted while others still refer to them.
TESTS='CommandStorm|FuzzSmoke|Robustness|Corpus|Mutation|Truncat|Refuse|Lying|Hostile|Malformed|Bad|Damaged|Pnm|Delet|Instance|Dangl|Reload'
run_ctest() {
  if [ -n "$DISPLAY" ]; then
    ctest --test-dir build-sanitize --output-on-failure "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-sanitize --output-on-failure "$@"
  fi
}
log=build-sanitize/sanitize-run.log
run_ctest -j2 -R "$TESTS" 2>&1 | tee "$log"
if grep -q '^100% tests passed' "$log"; then
  exit 0
fi
# LeakSanitizer's leak check at exit stops every thread with a tracer process; rarely, on a busy
# machine, the tracer itself crashes on one of the renderer's idle threads after the test passed,
# and the test is reported failed without any finding. Only when every failure is that crash are
# the failed tests run once more; any real finding fails the pass.
failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -c ' - ' || true)
crashed=$(grep -c 'LeakSanitizer has encountered a fatal error' "$log" || true)
if [ "$failed" -gt 0 ] && [ "$crashed" -ge "$failed" ] && [ "$(grep -c 'Tracer caught signal' "$log")" -ge "$failed" ]; then
  echo "Every failure was LeakSanitizer's tracer crashing; running the failed tests again."
  run_ctest --rerun-failed
else
  exit 1
fi
