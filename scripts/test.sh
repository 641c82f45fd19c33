#!/usr/bin/env bash
# Builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# Most tests spend their time waiting on the simulated instrument's replies and time limits (a
# run's CPU time is under half its wall time at one test per core), so three run per core.
ctest --test-dir build --output-on-failure -j "$(($(nproc) * 3))" "$@"
