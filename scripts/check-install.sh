#!/usr/bin/env bash
# Installs the three packages into a throw-away root with dpkg --root (the
# maintainer scripts run outside it with DPKG_ROOT set, so that the driver is
# registered in that root's /etc/odbcinst.ini), checks what landed there,
# starts the installed program once, then removes and purges the packages
# and checks that nothing of them is left. The host system is not touched:
# the root's dpkg database starts as a copy of the host's (so that the
# packages' dependencies count as installed), without our own packages.
#
#   scripts/check-install.sh <out-dir>
#
# Checks: dpkg installs and removes the packages without error and
# dpkg --audit finds nothing; the files and links of the layout resolve
# inside the root; /etc/qorva/Project1.ini is recorded as a conffile; the
# driver is registered once and unregistered on removal; the installed
# program, started headless in a fresh home, registers its data source for
# the installed database through the installed driver and leaves nothing in
# the home but .odbc.ini; isql counts the herbs of the installed database
# through the installed driver as mdb-count does, and reads its messages in
# Chinese in a Chinese locale (the catalogue found beside the library). Needs root (dpkg --root);
# without it exits 77 (skipped), or 1 when CI=true.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <out-dir>" >&2
  exit 2
fi
out=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "check-install: dpkg --root needs root" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
source=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
packages=(odbc-herbal-access qorva mdbwrite)
debs=()
for p in "${packages[@]}"; do debs+=("$out/${p}_${version}_${arch}.deb"); done

work=$(mktemp -d)
program_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" "$root/etc"
awk -v RS= -v ORS='\n\n' \
  '!/(^|\n)Package: (odbc-herbal-access|qorva|mdbwrite)\n/' /var/lib/dpkg/status >"$admin/status"
touch "$admin/available"
dpkg_root() { dpkg --root="$root" --force-script-chrootless --log=/dev/null "$@"; }

failures=0
fail() {
  echo "check-install: $*" >&2
  failures=$((failures + 1))
}
driver_entries() {
  grep -c '^\[Microsoft Access Driver (\*\.mdb)\]' "$root/etc/odbcinst.ini" 2>/dev/null || true
}

# --- install ---
dpkg_root -i "${debs[@]}" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  echo "check-install: dpkg could not install the packages" >&2
  exit 1
}
audit=$(dpkg_root --audit "${packages[@]}" 2>&1)
[ -z "$audit" ] || fail "dpkg --audit after installing: $audit"
for p in "${packages[@]}"; do
  status=$(dpkg-query --admindir="$admin" -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || fail "$p is not installed: $status"
done

# The layout, resolved inside the root: a link is followed as the program
# sees it once installed (an absolute target lies under the root).
resolve() {
  local path=$1 hops=0 target
  while [ -L "$root$path" ] && [ $hops -lt 10 ]; do
    target=$(readlink "$root$path")
    case "$target" in
      /*) path=$target ;;
      *) path=$(realpath -m "$(dirname "$path")/$target") ;;
    esac
    hops=$((hops + 1))
  done
  echo "$path"
}
check_file() {
  local path=$1 want=$2 real
  real=$(resolve "$path")
  [ -f "$root$real" ] || { fail "$path leads to $real, which is not installed"; return; }
  [ "$real" = "$want" ] || fail "$path leads to $real instead of $want"
}
check_file /usr/bin/qorva /usr/lib/qorva/Project1
check_file /usr/lib/qorva/TR_QORVA.mdb /usr/share/qorva/TR_QORVA.mdb
check_file /usr/lib/qorva/Project1.ini /etc/qorva/Project1.ini
check_file "/usr/lib/$multiarch/odbc/libherbalaccessodbc.so" "/usr/lib/$multiarch/odbc/libherbalaccessodbc.so"
check_file /usr/bin/mdbwrite /usr/bin/mdbwrite
[ -x "$root/usr/lib/qorva/Project1" ] || fail "/usr/lib/qorva/Project1 is not executable"
# Every link the packages installed leads to an installed file.
while read -r link; do
  link=${link#"$root"}
  real=$(resolve "$link")
  [ -e "$root$real" ] || fail "the link $link leads to $real, which is not installed"
done < <(find "$root/usr" "$root/etc" -type l)
dpkg-query --admindir="$admin" -W -f='${Conffiles}\n' qorva | grep -q '^ /etc/qorva/Project1.ini [0-9a-f]\{32\}$' ||
  fail "/etc/qorva/Project1.ini is not a conffile of qorva"
[ "$(driver_entries)" = 1 ] || fail "the driver is not registered once in the root's /etc/odbcinst.ini"
grep -qx "Driver=/usr/lib/$multiarch/odbc/libherbalaccessodbc.so" "$root/etc/odbcinst.ini" ||
  fail "the registered driver is not the installed library"

# --- the installed program and driver in use ---
# unixODBC reads the driver's registration from a private odbcinst.ini that
# names the library inside the root; the program runs headless in a fresh
# home, from its installed place.
mkdir -p "$work/sys" "$work/home"
sed -E "s#^(Driver|Setup)=#\\1=$root#" "$root/etc/odbcinst.ini" >"$work/sys/odbcinst.ini"
mkdir -p -m 0700 "$work/runtime"
export ODBCSYSINI=$work/sys HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
export ODBCINI=$HOME/.odbc.ini
QT_QPA_PLATFORM=offscreen "$root/usr/lib/qorva/Project1" >"$work/program.log" 2>&1 &
program_pid=$!
for _ in $(seq 1 100); do
  grep -q '^\[TRQORVA\]' "$HOME/.odbc.ini" 2>/dev/null && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
sleep 0.5  # the tree is built from the data source just registered
if kill -0 "$program_pid" 2>/dev/null; then
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
else
  fail "the installed program ended by itself: $(cat "$work/program.log")"
fi
program_pid=""
grep -qx "DBQ=$root/usr/lib/qorva/TR_QORVA.mdb" "$HOME/.odbc.ini" 2>/dev/null ||
  fail "the program did not register the installed database in ~/.odbc.ini:
$(cat "$HOME/.odbc.ini")
$(cat "$HOME/.odbc.ini" "$work/program.log" 2>&1)"
left=$(cd "$HOME" && find . -mindepth 1 ! -name .odbc.ini | sort | tr '\n' ' ')
[ -z "$left" ] || fail "the program left in the home: $left"
herbs=$(echo "SELECT COUNT(*) FROM EH_QORVA_CONTENT" | isql -b -d, TRQORVA 2>&1 | tr -d '[:space:]')
expected=$(mdb-count "$root/usr/share/qorva/TR_QORVA.mdb" EH_QORVA_CONTENT)
[ "$herbs" = "$expected" ] || fail "isql through the installed driver counted '$herbs' herbs, mdb-count $expected"
# The installed driver finds its Chinese messages beside itself.
printf '[MISSING]\nDriver=Microsoft Access Driver (*.mdb)\nDBQ=%s\n' "$work/absent.mdb" >>"$ODBCINI"
missing=$(echo | LANG=C.UTF-8 LANGUAGE=zh_CN isql -v MISSING 2>&1 || true)
grep -q "找不到数据库文件" <<<"$missing" ||
  fail "the installed driver's message is not Chinese in a Chinese locale: $missing"

# --- remove, then purge ---
dpkg_root -r "${packages[@]}" >"$work/remove.log" 2>&1 || {
  cat "$work/remove.log" >&2
  fail "dpkg could not remove the packages"
}
[ "$(driver_entries)" = 0 ] || fail "the driver is still registered after removal"
[ ! -e "$root/usr/lib/qorva" ] && [ ! -e "$root/usr/share/qorva" ] ||
  fail "files of qorva remain after removal"
[ -f "$root/etc/qorva/Project1.ini" ] || fail "removal (without purge) took the conffile"
dpkg_root -P "${packages[@]}" >"$work/purge.log" 2>&1 || {
  cat "$work/purge.log" >&2
  fail "dpkg could not purge the packages"
}
[ ! -e "$root/etc/qorva" ] || fail "purging left /etc/qorva"
left=$(cd "$root" && find . -path ./var -prune -o ! -type d ! -path ./etc/odbcinst.ini -print |
  sort | tr '\n' ' ')
[ -z "$left" ] || fail "left in the root after purging: $left"

if [ $failures -ne 0 ]; then
  echo "check-install: $failures check(s) failed" >&2
  exit 1
fi
echo "check-install: ${packages[*]} install, run ($herbs herbs through the installed driver), remove and purge cleanly"
