#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer trees, and runs
# every test in both.  Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
status=0
for kind in normal sanitize; do
  bash scripts/build.sh "$kind"
  dir=build; [ "$kind" = sanitize ] && dir=build-sanitize
  echo "== tests: $kind build =="
  # LeakSanitizer reports the one-time allocations of Qt, fontconfig and
  # unixODBC's driver manager that live until exit; memory errors still fail.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" || status=1
done
exit $status
