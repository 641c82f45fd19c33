#!/usr/bin/env bash
# Builds the Debian package lumivane_<version>_amd64.deb into build/package/ from the build in
# build/ (configured as RelWithDebInfo unless it already is Release; the programs are stripped in
# the package). Sets up the machine first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build=build
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$type" in
Release | RelWithDebInfo) ;;
*)
    echo "package.sh: $build/ is a $type build; the package is made from a Release or" \
        "RelWithDebInfo build" >&2
    exit 1
    ;;
esac
cmake -S . -B "$build" >/dev/null # picks up the source revision of the latest commit
cmake --build "$build" --target lumivane lumivane-cli lumivane-sim lumivane_package_files
(cd "$build" && cpack --config CPackConfig.cmake)
ls -1 "$build"/package/lumivane_*_amd64.deb
