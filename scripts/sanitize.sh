#!/usr/bin/env bash
# Builds the models, presenters and main-window tests with ThreadSanitizer (build-tsan/) and with
# AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/), and runs them; each build has its own
# folder, so neither touches build/. Any report or failing test fails the run.
#
#   scripts/sanitize.sh            both builds, one after the other
#   scripts/sanitize.sh tsan       ThreadSanitizer only (or: asan)
#
# JOBS sets the parallel compile jobs and the tests run at once (default 2); GTEST_FILTER narrows
# the tests run; SANITIZE_LOGS names the folder of the reports (default build-<kind>/sanitize-logs).
#
# Under ThreadSanitizer every test runs in a process of its own: once a test has forked a child
# (QProcess), the sanitizer's view of the locks in that process is unreliable, and a report in one
# test would otherwise be blamed on the tests after it. The AddressSanitizer run keeps one process
# per program, which is faster.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-2}
targets=(test_models test_presenters test_app)
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(tsan asan)

# The full names (Suite.Test) of the tests of one program, one a line.
list_tests() {
    "$1" --gtest_list_tests ${GTEST_FILTER:+--gtest_filter="$GTEST_FILTER"} 2>/dev/null |
        awk '/^[^ ]/ { suite = $1; next } /^  / { print suite $1 }'
}

# Runs one test of a program alone; its output goes to <logs>/<program>/<test>.log, and the
# exit status (66 for a sanitizer report) to <test>.status.
run_one() {
    local binary=$1 logs=$2 test=$3 file
    file=$logs/$(basename "$binary")/${test//\//_}
    set +e
    "$binary" --gtest_brief=1 --gtest_filter="$test" >"$file.log" 2>&1
    echo $? >"$file.status"
}
export -f run_one

# Counts the reports in the logs of one program by kind and by the top frame of their first stack
# that is not the sanitizer's own (an interceptor of free or memcpy says little).
summarise() {
    awk '
        /WARNING: ThreadSanitizer:|ERROR: (Address|Leak)Sanitizer:|runtime error:/ {
            kind = $0; sub(/.*(Sanitizer|runtime error): /, "", kind); sub(/ \(pid=.*/, "", kind)
            waiting = 1; next
        }
        waiting && /^ +#[0-9]+ / && !/libsanitizer|tsan_|sanitizer_common/ {
            frame = $0; sub(/^ +#[0-9]+ /, "", frame)
            module = frame; sub(/^.* \(/, "", module); sub(/\+0x[0-9a-f]+\)$/, "", module)
            sub(/ \([^ ]*\)$/, "", frame) # the module and offset
            sub(/ [^ ]*$/, "", frame) # the file and line
            if (frame == "<null>") frame = module
            if (length(frame) > 100) frame = substr(frame, 1, 100) "…"
            count[kind " | " frame]++; waiting = 0
        }
        END { for (key in count) printf "%6d  %s\n", count[key], key }
    ' "$@" | sort -rn
}

# Sums the reports that each suppression hid (print_suppressions), so that one no longer needed
# shows up as missing.
suppressed() {
    awk '/^ThreadSanitizer: Matched / { matched = 1; next }
         matched && /^ *[0-9]+ [a-z_]+:/ { count[$2] += $1; next }
         { matched = 0 }
         END { for (name in count) printf "%6d  %s\n", count[name], name }' "$@" | sort -rn
}

run_tsan_tests() {
    local dir=$1 logs=$2 failed=0 test binary reports failures
    for test in "${targets[@]}"; do
        binary=$dir/tests/src/$test
        rm -rf "${logs:?}/$test"
        mkdir -p "$logs/$test"
        local started=$SECONDS
        if [ -z "$(list_tests "$binary")" ]; then
            echo "== tsan: $test lists no tests" >&2
            failed=1
            continue
        fi
        list_tests "$binary" | xargs -d '\n' -P "$jobs" -I{} bash -c 'run_one "$@"' _ "$binary" "$logs" {}
        reports=$(cat "$logs/$test"/*.log 2>/dev/null | grep -c '^WARNING: ThreadSanitizer:' || true)
        failures=$(grep -L -x -e 0 -e 66 "$logs/$test"/*.status 2>/dev/null | sed 's,.*/,,; s,\.status$,,' || true)
        echo "== tsan: $test: $(ls "$logs/$test"/*.status 2>/dev/null | wc -l) tests, $reports reports," \
            "$(echo -n "$failures" | grep -c . || true) failing, $((SECONDS - started)) s"
        if [ -n "$failures" ]; then echo "$failures" | sed 's/^/   failed: /'; fi
        { grep -c '^WARNING: ThreadSanitizer:' "$logs/$test"/*.log || true; } |
            awk -F: '$NF > 0 { n = split($1, path, "/"); sub(/\.log$/, "", path[n]); printf "   %4d  %s\n", $NF, path[n] }'
        if [ "$reports" -gt 0 ] || [ -n "$failures" ]; then
            failed=1
            summarise "$logs/$test"/*.log | sed 's/^/  /'
        fi
        suppressed "$logs/$test"/*.log | sed 's/^/   suppressed: /'
    done
    echo "== tsan: logs in $logs"
    return $failed
}

run_kind() {
    local kind=$1 flags dir
    case $kind in
    tsan) flags="-fsanitize=thread" ;;
    # nonnull-attribute alone is recoverable, so that scripts/ubsan.supp can hide Qt's own report
    # (a suppression cannot match an unrecoverable check); halt_on_error=1 below still stops the
    # program at any report the suppressions do not name.
    asan) flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize-recover=nonnull-attribute" ;;
    *) echo "unknown sanitizer '$kind' (tsan or asan)" >&2; return 2 ;;
    esac
    dir=$root/build-$kind
    local started=$SECONDS
    # -O1 -g1: the build-type flags come after CMAKE_CXX_FLAGS and would otherwise win with -O2 -g;
    # line tables are all the reports need, and the build is the slow part of a run.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null ||
        { echo "== $kind: the configure failed" >&2; return 1; }
    # The callers test this function's status, which turns set -e off inside it: every step that
    # can fail says so itself, or a broken build would pass as a clean run of no tests.
    cmake --build "$dir" -j "$jobs" --target "${targets[@]}" ||
        { echo "== $kind: the build failed" >&2; return 1; }
    echo "== $kind: built in $((SECONDS - started)) s"

    export QT_QPA_PLATFORM=offscreen
    # Qt's own libraries are not instrumented: the suppressions name only their internals, and
    # the C library calls they make (memcpy into an image that QtGui's own threads draw in slices,
    # free of their own events) are not checked (ignore_noninstrumented_modules): the sanitizer
    # cannot see the locks that order them. The project's own code is checked in full; the
    # hand-overs through Qt are marked by util/TaskPool.
    # The main-window tests start the program and probes as child processes (die_after_fork=0).
    export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 die_after_fork=0 ignore_noninstrumented_modules=1 print_suppressions=1 suppressions=$root/scripts/tsan.supp"
    export ASAN_OPTIONS="detect_leaks=1 exitcode=66"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
    export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 suppressions=$root/scripts/ubsan.supp"
    local failed=0 test
    started=$SECONDS
    if [ "$kind" = tsan ]; then
        run_tsan_tests "$dir" "${SANITIZE_LOGS:-$dir/sanitize-logs}" || failed=1
    else
        for test in "${targets[@]}"; do
            echo "== $kind: $test"
            "$dir/tests/src/$test" --gtest_brief=1 ${GTEST_FILTER:+--gtest_filter="$GTEST_FILTER"} \
                || failed=1
        done
    fi
    echo "== $kind: tests ran in $((SECONDS - started)) s"
    return $failed
}

status=0
for kind in "${kinds[@]}"; do
    run_kind "$kind" || status=1
done
exit $status
