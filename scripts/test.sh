#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the C++ files, builds the
# normal and the sanitizer trees, and runs every test in both (in the sanitizer
# tree with leak checking on: see cmake/HerbalTest.cmake). Exits non-zero when
# anything fails; a test that could not run is listed by ctest as not run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
status=0
bash scripts/check-format.sh || status=1
for kind in normal sanitize; do
  bash scripts/build.sh "$kind"
  dir=build; [ "$kind" = sanitize ] && dir=build-sanitize
  echo "== tests: $kind build =="
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" || status=1
done
exit $status
