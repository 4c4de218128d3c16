#!/usr/bin/env bash
# Checks that every C++ file git tracks is formatted as the committed
# .clang-format says. Exits non-zero and names the files that differ;
# `clang-format -i <file>` formats one.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! files=$(git ls-files -- '*.cpp' '*.h' 2>/dev/null); then
  echo "check-format: not a git checkout, so the tracked files are unknown" >&2
  exit 2
fi
mapfile -t files <<<"$files"
if report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  echo "== format: ${#files[@]} files as .clang-format says =="
  exit 0
fi
echo "== format: files that differ from .clang-format (clang-format -i <file>) =="
grep -oE '^[^:]+\.(cpp|h):' <<<"$report" | sed 's/:$//' | sort -u
echo "-- first differences --"
head -n 40 <<<"$report"
exit 1
