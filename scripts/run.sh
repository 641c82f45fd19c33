#!/usr/bin/env bash
# Builds and starts Lumivane. Extra arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
exec ./build/src/lumivane "$@"
