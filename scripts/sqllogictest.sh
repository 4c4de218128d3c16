#!/usr/bin/env bash
# Runs sqllogictest's select1 to select5 through the driver and prints the
# figures: queries passed, failed and skipped per script and in total, the
# time spent in queries, and each kind of failing query (a query slower than
# a second is one). Usage: scripts/sqllogictest.sh [build-dir]
# (default build/, built by scripts/build.sh normal). The scripts are read in
# place from $HERBAL_SQLLOGICTEST, or from shared/sqllogictest beside the
# source tree or a folder above it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/shared-folder.sh
build=${1:-build}
dir=${HERBAL_SQLLOGICTEST:-}
[ -n "$dir" ] || dir=$(shared_folder sqllogictest)
if [ -z "$dir" ]; then
  echo "sqllogictest.sh: no shared/sqllogictest found; set HERBAL_SQLLOGICTEST" >&2
  exit 1
fi
cmake --build "$build" --target sqllogictest herbalaccessodbc >/dev/null
exec "$build/tests/sqllogictest" --driver "$build/lib/libherbalaccessodbc.so" --max-query-ms 1000 \
  "$dir/select1.test" "$dir/select2.test" "$dir/select3.test" "$dir/select4.test" \
  "$dir/select5.test"
