#!/usr/bin/env bash
# CPU time (user+sys) of compiling every object of the named targets again, without the compiler
# cache, in an already built folder: the objects (and precompiled headers) of those targets are
# removed and ninja rebuilds them; the libraries they depend on are left as they are. CPU time is
# less disturbed by other jobs on the machine than wall time; the load average is printed with it.
#
#   bench/build/cold_cpu.sh build test_presenters lumivane_views
# Compare the same targets before and after a change (e.g. -DCMAKE_UNITY_BUILD=OFF and ON).
set -euo pipefail
build=$1
shift
for target in "$@"; do
  dir=$(find "$build" -type d -name "$target.dir" | head -n 1)
  [[ -n $dir ]] || { echo "no object folder for $target" >&2; exit 1; }
  find "$dir" \( -name '*.o' -o -name '*.gch' \) -delete
done
uptime
# ninja's output goes to cold_cpu.log in the build folder (read it when the build fails).
/usr/bin/time -f "cpu %U user + %S sys, wall %e s" env CCACHE_DISABLE=1 ninja -C "$build" -j2 "$@" \
  >"$build/cold_cpu.log"
