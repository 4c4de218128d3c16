#!/usr/bin/env bash
# Double starts: two copies of the program started at the same moment, each
# registering its data source in the same odbc.ini that already holds other
# data sources and comments. Not a test: prints figures.
#
#   bench/double_start.sh <build-dir> [rounds] [same|two]
#
# Each round starts two Project1 processes at once (Qt's offscreen platform,
# a private ODBC configuration with the driver of <build-dir>), waits until
# both have their database open (at most 10 s), notes which file each opened
# (from /proc/<pid>/fd), and ends them. "two" (the default) runs two copies
# from two folders, "same" both from one folder. Afterwards every other data
# source of odbc.ini must be there with all its keys, every comment must
# stay, and [TRQORVA] must name a driver and one of the two databases. Exit
# code 0 when every round kept everything, 1 otherwise.
set -euo pipefail
build=$(cd "${1:?usage: double_start.sh <build-dir> [rounds] [same|two]}" && pwd)
rounds=${2:-20}
mode=${3:-two}
driver=$build/lib/libherbalaccessodbc.so
[ -x "$build/bin/Project1" ] && [ -f "$driver" ] || { echo "build $build first" >&2; exit 2; }

work=$(mktemp -d /tmp/double_start.XXXXXX)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export ODBCSYSINI=$work ODBCINI=$work/odbc.ini QT_QPA_PLATFORM=offscreen
printf '[Microsoft Access Driver (*.mdb)]\nDriver=%s\nSetup=%s\n' "$driver" "$driver" \
  > "$work/odbcinst.ini"
for copy in A B; do
  mkdir -p "$work/$copy"
  cp "$build/bin/Project1" "$build/bin/TR_QORVA.mdb" "$work/$copy/"
done
[ "$mode" = same ] && folders=(A A) || folders=(A B)

# The other programs' data sources, with comments, exactly as they must stay.
others="# data sources of other programs; keep this comment
[Payroll]
Driver=PostgreSQL Unicode
Servername=db.example
Database=payroll

; the inventory, read nightly
[Inventory]
Driver=SQLite3
Database=/srv/inventory.db

[Archive]
Driver=Microsoft Access Driver (*.mdb)
DBQ=/srv/archive/old.mdb
PWD=archive-pass
"

# The key lines of section $1 of the ini text on standard input.
keys() { awk -v s="[$1]" '$0 == s {on = 1; next} /^\[/ {on = 0} on && /=/' ; }

lost=0 comments=0 broken=0 crossed=0 failed=0 slowest=0
for ((round = 1; round <= rounds; round++)); do
  printf '%s' "$others" > "$ODBCINI"
  chmod 600 "$ODBCINI"
  pids=()
  start=$(date +%s%N)
  for folder in "${folders[@]}"; do
    (cd "$work/$folder" && exec ./Project1 > /dev/null 2>&1) &
    pids+=($!)
  done
  # Started when its database is open: the driver keeps the file open.
  opened=()
  for i in 0 1; do
    file=""
    for ((wait = 0; wait < 100; wait++)); do
      file=$(for fd in /proc/${pids[$i]}/fd/*; do readlink "$fd"; done 2>/dev/null |
             grep -m1 'TR_QORVA\.mdb$' || true)
      [ -n "$file" ] && break
      sleep 0.1
    done
    opened+=("$file")
  done
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  (( elapsed > slowest )) && slowest=$elapsed
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true

  ini=$(cat "$ODBCINI")
  note=""
  for name in Payroll Inventory Archive; do
    if [ "$(keys "$name" < "$ODBCINI")" != "$(keys "$name" <<< "$others")" ]; then
      lost=$((lost + 1)); note+=" [$name] lost or changed;"
    fi
  done
  while IFS= read -r comment; do
    if ! grep -qxF -- "$comment" "$ODBCINI"; then
      comments=$((comments + 1)); note+=" a comment lost;"
      break
    fi
  done < <(grep -E '^[#;]' <<< "$others")
  section=$(awk '/^\[TRQORVA\]/{on=1; next} /^\[/{on=0} on' "$ODBCINI")
  if ! grep -q '^Driver=' <<< "$section" ||
     ! grep -qE "^DBQ=$work/(A|B)/TR_QORVA\.mdb$" <<< "$section"; then
    broken=$((broken + 1)); note+=" [TRQORVA] incomplete;"
  fi
  for i in 0 1; do
    if [ -z "${opened[$i]}" ]; then
      failed=$((failed + 1)); note+=" copy ${folders[$i]} opened no database;"
    elif [ "${opened[$i]}" != "$work/${folders[$i]}/TR_QORVA.mdb" ]; then
      crossed=$((crossed + 1)); note+=" copy ${folders[$i]} opened ${opened[$i]#$work/};"
    fi
  done
  printf 'round %2d: %5d ms%s\n' "$round" "$elapsed" "${note:- all kept}"
done
echo "double starts ($mode folder(s)): $rounds rounds"
echo "  other data sources lost or changed: $lost (3 per round at stake)"
echo "  rounds that lost a comment: $comments"
echo "  rounds that left [TRQORVA] without its driver or database: $broken"
echo "  copies that opened no database: $failed"
echo "  copies that opened the other copy's database: $crossed"
echo "  slowest round to both databases open: $slowest ms"
[ $((lost + comments + broken + failed)) -eq 0 ]
