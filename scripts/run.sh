#!/usr/bin/env bash
# Builds and starts Lumivane with a simulated spectrofluorometer beside any real instrument.
# Extra arguments are passed to the program (--simulate=photometer for a spectrophotometer).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
args=("$@")
case " $* " in
*" --simulate"*) ;;
*) args=(--simulate "${args[@]}") ;;
esac
exec ./build/src/lumivane "${args[@]}"
