#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the release build and the
# sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer), runs each
# file-format fuzz target briefly, then the tests of both builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BENCH=ON
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp
status=0
echo "== fuzzing the file readers =="
scripts/fuzz.sh "$root/tests/data" 10 > build/fuzz.log 2>&1 || { tail -40 build/fuzz.log; status=1; }
grep -E '^== |stat::number_of_executed_units' build/fuzz.log || true
echo "== threads of the numerical library (ThreadSanitizer build of its thread tests) =="
tsan_launcher=()
if command -v ccache > /dev/null; then tsan_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
mkdir -p build-tsan
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BENCH=OFF "${tsan_launcher[@]}" \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread > build-tsan/build.log 2>&1 &&
  cmake --build build-tsan --parallel "${JOBS:-$(nproc)}" --target numlib_core_tests numlib_special_tests \
    >> build-tsan/build.log 2>&1 || { tail -40 build-tsan/build.log; status=1; }
export TSAN_OPTIONS=halt_on_error=1
build-tsan/tests/numlib/core/numlib_core_tests --gtest_filter='ThreadState*:LibraryLock*' || status=1
build-tsan/tests/numlib/special/numlib_special_tests --gtest_filter='SpecialThreads*' || status=1
echo "== tests (release build) =="
ctest --test-dir build --output-on-failure --parallel "$(nproc)" || status=1
echo "== tests (sanitizer build) =="
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" || status=1
exit $status
