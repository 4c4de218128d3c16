#!/usr/bin/env bash
# Takes the screenshot of the program for its AppStream data: starts openbox
# under Xvfb, then, once openbox manages the screen, the built program on a
# private ODBC configuration holding the built driver; waits for the window to
# be framed and filled, opens the first category, clicks its first herb and
# saves the window with its frame. A failed try is repeated once.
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
export QT_QPA_PLATFORM=xcb  # the test command runs everything else offscreen
bash "$here/register-driver.sh" "$build" >/dev/null

# One try: openbox first, the program only once openbox manages the screen
# (a window mapped before that stays unmanaged and frameless), then the
# window once openbox has framed it.
cat >"$work/session.sh" <<'INNER'
set -euo pipefail
openbox >"$3/openbox.log" 2>&1 &
wm_ready=""
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    wm_ready=1
    break
  fi
  sleep 0.1
done
if [ -z "$wm_ready" ]; then
  echo "take-screenshot: the window manager did not start" >&2
  cat "$3/openbox.log" >&2
  exit 1
fi
"$1" >"$3/program.log" 2>&1 &
program=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name 'Qorva' 2>/dev/null | head -1 || true)
  if [ -n "$window" ] && xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; then
    break
  fi
  window=""
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "take-screenshot: the window did not appear" >&2
  cat "$3/program.log" >&2
  kill "$program" 2>/dev/null || true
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
# A second try when the first fails (a display server or window manager that
# did not come up); a program that fails twice fails the step.
for attempt in 1 2; do
  if xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$build/bin/Project1" "$out" "$work"; then
    echo "screenshot: $out"
    exit 0
  fi
  [ $attempt -eq 1 ] && echo "take-screenshot: trying once more" >&2
done
exit 1
