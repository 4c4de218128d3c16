#!/usr/bin/env bash
# Takes the screenshot of the program for its AppStream data: starts the built
# program under Xvfb with openbox, on a private ODBC configuration holding the
# built driver, waits for the window to be filled, opens the first category, clicks its
# first herb and saves the window with its frame.
#
#   scripts/take-screenshot.sh <build-dir> <out.png>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <build-dir> <out.png>" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
out=$2
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$build/bin/Project1" ] || { echo "$0: not built: $build/bin/Project1" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/sys"
export HOME=$work/home ODBCSYSINI=$work/sys ODBCINI=$work/home/.odbc.ini
bash "$here/register-driver.sh" "$build" >/dev/null

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
openbox >/dev/null 2>&1 &
"$1" >"$3/program.log" 2>&1 &
program=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name 'Qorva' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "take-screenshot: the window did not appear" >&2
  cat "$3/program.log" >&2
  exit 1
fi
sleep 1.5
# Open the first category and click its first herb.
xdotool mousemove --window "$window" 13 48 click 1
sleep 0.5
xdotool mousemove --window "$window" 70 65 click 1
sleep 1
import -window "$window" -frame "$2"
kill "$program"
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$build/bin/Project1" "$out" "$work"
echo "screenshot: $out"
