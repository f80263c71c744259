#!/usr/bin/env bash
# Builds the native unit suite with the sanitizers and runs it:
#   build/b-asan  AddressSanitizer + UndefinedBehaviorSanitizer, the whole suite
#   build/b-tsan  ThreadSanitizer, the whole suite, for the loop on its own
#                 thread against the fake (tests/unit/loop_thread_test.cpp)
# Any report fails the run. Pass asan or tsan to run only one of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}

run_suite() {
    local name=$1 flags=$2
    local build=$root/build/b-$name
    echo "== Unit suite under $name ($flags)"
    cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DVELTRANE_WERROR=ON \
        -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer -O1 -g" >/dev/null
    cmake --build "$build" -j2 --target veltrane_unit_tests >/dev/null
    # Run the binary itself rather than one ctest process per test: the same
    # tests, without paying the sanitizers' start-up two hundred times.
    (cd "$build/tests" && ./veltrane_unit_tests --gtest_brief=1)
}

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

if [ "$which" = all ] || [ "$which" = asan ]; then
    run_suite asan "-fsanitize=address,undefined -fno-sanitize-recover=all"
fi
if [ "$which" = all ] || [ "$which" = tsan ]; then
    run_suite tsan "-fsanitize=thread"
fi
