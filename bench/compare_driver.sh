#!/usr/bin/env bash
# Runs driver_bench (Release build in build-release/) with today's driver and,
# as the earlier reference, the driver built from COMMIT's sources in a
# temporary folder: by default the last commit before the SQLite query engine.
#
#   bench/compare_driver.sh [COMMIT] [driver_bench options, e.g. --herbs 20000]
set -euo pipefail
cd "$(dirname "$0")/.."
commit=""
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  commit=$1
  shift
fi
if [ -z "$commit" ]; then
  first=$(git log --diff-filter=A --format=%H -- driver/sql/engine.cpp | tail -1)
  commit=$(git rev-parse "$first^")
fi
label="driver at $(git rev-parse --short "$commit")"

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j6 --target driver_bench herbalaccessodbc gen_herbs >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
git archive "$commit" | tar -x -C "$work/src"
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" -j6 --target herbalaccessodbc >/dev/null

echo "bench/compare_driver.sh: ours = $(git rev-parse --short HEAD) (working tree), reference = $label"
build-release/bench/driver_bench --before "$work/build/lib/libherbalaccessodbc.so" \
  --before-label "$label" "$@"
