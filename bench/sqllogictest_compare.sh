#!/usr/bin/env bash
# sqllogictest's select1 to select5 through our driver and through SQLite's
# own ODBC driver (Debian's libsqliteodbc) on the same data, the two runs
# alternated RUNS times (default 5) per script; prints per script the median
# query time (execute and fetch as the client sees them, summed over the
# script's queries) of each, their ratio, and the slowest query of each.
#
#   bench/sqllogictest_compare.sh [build-dir] [RUNS]
#
# The scripts are read in place from $HERBAL_SQLLOGICTEST, or from
# shared/sqllogictest beside the source tree or a folder above it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/shared-folder.sh
build=${1:-build}
runs=${2:-5}
reference=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
dir=${HERBAL_SQLLOGICTEST:-}
[ -n "$dir" ] || dir=$(shared_folder sqllogictest)
[ -n "$dir" ] || { echo "no shared/sqllogictest found; set HERBAL_SQLLOGICTEST" >&2; exit 1; }
[ -f "$reference" ] || { echo "SQLite's ODBC driver is missing: apt-get install libsqliteodbc" >&2; exit 1; }
cmake --build "$build" --target sqllogictest herbalaccessodbc >/dev/null
runner="$build/tests/sqllogictest"
ours="$build/lib/libherbalaccessodbc.so"

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# "total: query time X ms, slowest Y ms (where)" -> "X Y where"
times() { sed -n 's/^total: query time \([0-9.]*\) ms, slowest \([0-9.]*\) ms (\(.*\))$/\1 \2 \3/p'; }

printf '%-12s %12s %12s %8s   %s\n' script "ours ms" "SQLite ms" ratio "slowest query: ours / SQLite"
all_ours=0
all_ref=0
for script in select1 select2 select3 select4 select5; do
  file="$dir/$script.test"
  [ -f "$file" ] || continue
  ours_t=()
  ref_t=()
  ours_slow=0
  ref_slow=0
  for ((i = 0; i < runs; i++)); do
    read -r t s _ < <("$runner" --driver "$ours" "$file" | times)
    ours_t+=("$t")
    ours_slow=$(echo "$ours_slow $s" | awk '{print ($2 > $1) ? $2 : $1}')
    read -r t s _ < <("$runner" --reference --driver "$reference" "$file" | times)
    ref_t+=("$t")
    ref_slow=$(echo "$ref_slow $s" | awk '{print ($2 > $1) ? $2 : $1}')
  done
  o=$(printf '%s\n' "${ours_t[@]}" | median)
  r=$(printf '%s\n' "${ref_t[@]}" | median)
  all_ours=$(echo "$all_ours $o" | awk '{print $1 + $2}')
  all_ref=$(echo "$all_ref $r" | awk '{print $1 + $2}')
  printf '%-12s %12.1f %12.1f %7.2fx   %.1f / %.1f ms\n' "$script" "$o" "$r" \
    "$(echo "$o $r" | awk '{print $1 / $2}')" "$ours_slow" "$ref_slow"
done
printf '%-12s %12.1f %12.1f %7.2fx   (aim <= 1.2x)\n' "select1-5" "$all_ours" "$all_ref" \
  "$(echo "$all_ours $all_ref" | awk '{print $1 / $2}')"
