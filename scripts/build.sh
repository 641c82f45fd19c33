#!/usr/bin/env bash
# Sets up the machine when needed and builds every target into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

# Sources are globbed; when files come or go, automoc's generated folders can keep a stale view
# of them (missing .moc files, undefined vtables). Start those folders afresh in that case.
folders=$(ls -d libs simulator resources src cli gallery tests bench 2>/dev/null || true)
sources=$(find $folders \( -name '*.cpp' -o -name '*.h' \) | sort | md5sum)
if [ -d build ] && [ "$(cat build/.lumivane-sources 2>/dev/null)" != "$sources" ]; then
  find build -type d -name '*_autogen' -prune -exec rm -rf {} +
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
echo "$sources" > build/.lumivane-sources
