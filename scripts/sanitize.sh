#!/usr/bin/env bash
# Builds the models, presenters and main-window tests with ThreadSanitizer (build-tsan/) and with
# AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/), and runs them; each build has its own
# folder, so neither touches build/. Any report fails the run.
#
#   scripts/sanitize.sh            both builds, one after the other
#   scripts/sanitize.sh tsan       ThreadSanitizer only (or: asan)
#
# JOBS sets the parallel compile jobs (default 2); GTEST_FILTER narrows the tests run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-2}
targets=(test_models test_presenters test_app)
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(tsan asan)

run_kind() {
    local kind=$1 flags dir
    case $kind in
    tsan) flags="-fsanitize=thread" ;;
    asan) flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined" ;;
    *) echo "unknown sanitizer '$kind' (tsan or asan)" >&2; return 2 ;;
    esac
    dir=$root/build-$kind
    local started=$SECONDS
    # -O1 -g1: the build-type flags come after CMAKE_CXX_FLAGS and would otherwise win with -O2 -g;
    # line tables are all the reports need, and the build is the slow part of a run.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
    cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
    echo "== $kind: built in $((SECONDS - started)) s"

    export QT_QPA_PLATFORM=offscreen
    # Qt's own libraries are not instrumented: the suppressions name only their internals.
    # The main-window tests start the program and probes as child processes (die_after_fork=0).
    export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 die_after_fork=0 suppressions=$root/scripts/tsan.supp"
    export ASAN_OPTIONS="detect_leaks=1 exitcode=66"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
    export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
    local failed=0 test
    started=$SECONDS
    for test in "${targets[@]}"; do
        echo "== $kind: $test"
        "$dir/tests/src/$test" --gtest_brief=1 ${GTEST_FILTER:+--gtest_filter="$GTEST_FILTER"} \
            || failed=1
    done
    echo "== $kind: tests ran in $((SECONDS - started)) s"
    return $failed
}

status=0
for kind in "${kinds[@]}"; do
    run_kind "$kind" || status=1
done
exit $status
