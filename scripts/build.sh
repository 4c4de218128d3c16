#!/usr/bin/env bash
# Configures and builds one tree.  Usage: scripts/build.sh [normal|sanitize]
# normal   -> build/          (warnings are errors)
# sanitize -> build-sanitize/ (AddressSanitizer + UndefinedBehaviorSanitizer;
#             its tests also check for leaks)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-normal}
case "$kind" in
  normal) dir=build; extra=() ;;
  sanitize) dir=build-sanitize; extra=(-DHERBAL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  *) echo "usage: $0 [normal|sanitize]" >&2; exit 2 ;;
esac
if [ "$kind" = normal ]; then extra+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo); fi
cmake -S . -B "$dir" -G Ninja -DHERBAL_STRICT=ON "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
