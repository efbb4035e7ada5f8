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
# The leak check leaves thread-local storage out of its roots (use_tls=0): this toolchain's
# LeakSanitizer misreads the dynamic TLS vector that glibc keeps for libraries opened at run time
# (Mesa's driver and LLVM) and crashes at exit after a test has passed. Fewer roots can only add
# reports, never hide a leak; what the dynamic loader and the libraries it opens keep through TLS
# is listed in lsan.supp.
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The fuzz smoke passes, every test of truncated, mutated, lying or hostile input, and the tests
# of objects, images and instances deleted while others still refer to them.
TESTS='CommandStorm|FuzzSmoke|Robustness|Corpus|Mutation|Truncat|Refuse|Lying|Hostile|Malformed|Bad|Damaged|Pnm|Delet|Instance|Dangl|Reload'
if [ -n "$DISPLAY" ]; then
  ctest --test-dir build-sanitize --output-on-failure -j2 -R "$TESTS"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-sanitize --output-on-failure -j2 -R "$TESTS"
fi
