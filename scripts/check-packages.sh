#!/usr/bin/env bash
# Builds the Debian packages of a built tree with CPack and checks them: the
# menu entry (desktop-file-validate), the AppStream data (appstreamcli, no
# network), lintian --pedantic (no error, no warning, no pedantic tag), and
# the layout of each package (dpkg-deb --contents): driver in the multiarch
# odbc folder, the program in /usr/lib/qorva with the command on PATH, its
# database in /usr/share/qorva and its settings the conffile
# /etc/qorva/Project1.ini, both reached by links beside the executable, no
# link pointing at nothing, icons at every size, man pages, maintainer
# scripts of the driver.
#
#   scripts/check-packages.sh [--release] <build-dir> [<out-dir>]
#
# --release: the tree was built with Debian's flags (scripts/package.sh), so
# lintian's hardening and stripping findings fail too. The packages land in
# <out-dir> (default <build-dir>/packages). Exits 1 and names every failed
# check.
set -euo pipefail
release=0
if [ "${1:-}" = --release ]; then
  release=1
  shift
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 [--release] <build-dir> [<out-dir>]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
out=${2:-$build/packages}
source=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
rm -f "$out"/*.deb
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  echo "check-packages: cpack failed" >&2
  exit 1
}

failures=0
fail() {
  echo "check-packages: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
driver=$out/odbc-herbal-access_${version}_${arch}.deb
program=$out/qorva_${version}_${arch}.deb
writer=$out/mdbwrite_${version}_${arch}.deb
for deb in "$driver" "$program" "$writer"; do
  [ -f "$deb" ] || fail "missing package $(basename "$deb")"
done
[ $failures -eq 0 ] || exit 1

# Layout: each line is "<package> <path> <kind>", kind f (file), l (link) or
# x (executable file); every package also has its copyright and changelog.
expect() {
  local deb=$1 path=$2 kind=$3 line
  line=$(dpkg-deb --contents "$deb" | awk -v p="./$path" '$6 == p { print }')
  if [ -z "$line" ]; then
    fail "$(basename "$deb") lacks /$path"
    return
  fi
  case "$kind" in
    l) [[ $line == l* ]] || fail "/$path in $(basename "$deb") is not a link" ;;
    x) [[ $line == -rwxr-xr-x* ]] || fail "/$path in $(basename "$deb") is not an executable file" ;;
    f) [[ $line == -rw-r--r--* ]] || fail "/$path in $(basename "$deb") is not a plain 0644 file" ;;
  esac
}
link_target() {
  dpkg-deb --contents "$1" | awk -v p="./$2" '$6 == p { print $8 }'
}
expect "$driver" "usr/lib/$multiarch/odbc/libherbalaccessodbc.so" f
expect "$driver" "usr/share/odbc-herbal-access/odbcinst.ini" f
expect "$driver" "usr/share/locale/zh_CN/LC_MESSAGES/odbc-herbal-access.mo" f
expect "$program" usr/lib/qorva/Project1 x
expect "$program" usr/share/qorva/TR_QORVA.mdb f
expect "$program" usr/lib/qorva/TR_QORVA.mdb l
expect "$program" etc/qorva/Project1.ini f
expect "$program" usr/bin/qorva l
expect "$program" usr/lib/qorva/Project1.ini l
expect "$program" usr/share/applications/example.tavrel.qorva.desktop f
expect "$program" usr/share/metainfo/example.tavrel.qorva.metainfo.xml f
expect "$program" usr/share/man/man1/qorva.1.gz f
for size in 16 32 48 64 128 256; do
  expect "$program" "usr/share/icons/hicolor/${size}x${size}/apps/qorva.png" f
done
expect "$writer" usr/bin/mdbwrite x
expect "$writer" usr/share/man/man1/mdbwrite.1.gz f
for pair in "$driver:odbc-herbal-access" "$program:qorva" "$writer:mdbwrite"; do
  expect "${pair%%:*}" "usr/share/doc/${pair##*:}/copyright" f
  expect "${pair%%:*}" "usr/share/doc/${pair##*:}/changelog.gz" f
done
[ "$(link_target "$program" usr/bin/qorva)" = ../lib/qorva/Project1 ] ||
  fail "/usr/bin/qorva does not point at ../lib/qorva/Project1"
[ "$(link_target "$program" usr/lib/qorva/TR_QORVA.mdb)" = ../../share/qorva/TR_QORVA.mdb ] ||
  fail "/usr/lib/qorva/TR_QORVA.mdb does not point at ../../share/qorva/TR_QORVA.mdb"
[ "$(link_target "$program" usr/lib/qorva/Project1.ini)" = /etc/qorva/Project1.ini ] ||
  fail "/usr/lib/qorva/Project1.ini does not point at /etc/qorva/Project1.ini"
# Every link of a package points at a file of that package.
for deb in "$driver" "$program" "$writer"; do
  contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
  while read -r path target; do
    case "$target" in
      /*) resolved=$target ;;
      *) resolved=$(realpath -m "$(dirname "$path")/$target") ;;
    esac
    grep -qxF "$resolved" <<<"$contents" ||
      fail "$path in $(basename "$deb") points at $target, which it does not ship"
  done < <(dpkg-deb --contents "$deb" | awk '$1 ~ /^l/ { sub(/^\./, "", $6); print $6, $8 }')
done
# Nothing of one package lies in another's place.
if dpkg-deb --contents "$program" | awk '{ print $6 }' | grep -q -e '/odbc/' -e 'bin/mdbwrite'; then
  fail "qorva holds files of the driver or the writer"
fi

# Control data: dependencies from the libraries, the program on the driver,
# the driver's maintainer scripts.
depends=$(dpkg-deb -f "$program" Depends)
[[ $depends == *"odbc-herbal-access (= $version)"* ]] || fail "qorva does not depend on the driver: $depends"
[[ $depends == *libqt6widgets6* ]] || fail "qorva's dependencies lack the Qt libraries: $depends"
[[ $(dpkg-deb -f "$driver" Depends) == *libmdb3* ]] || fail "the driver's dependencies lack libmdb3"
control=$(mktemp -d)
trap 'rm -rf "$control"' EXIT
dpkg-deb -e "$driver" "$control/driver"
dpkg-deb -e "$program" "$control/program"
for script in postinst prerm; do
  [ -x "$control/driver/$script" ] || fail "the driver has no executable $script"
done
grep -q 'odbcinst -i -d -f' "$control/driver/postinst" || fail "postinst does not register the driver"
grep -q 'odbcinst -u -d -n "Microsoft Access Driver (\*.mdb)"' "$control/driver/prerm" ||
  fail "prerm does not unregister the driver by its name"
grep -qx "Driver=/usr/lib/$multiarch/odbc/libherbalaccessodbc.so" \
  <(dpkg-deb --fsys-tarfile "$driver" | tar -xO ./usr/share/odbc-herbal-access/odbcinst.ini) ||
  fail "the driver template does not name the installed library"

# The menu entry and the AppStream data as installed.
dpkg-deb -x "$program" "$control/root"
dpkg-deb -x "$writer" "$control/root"
desktop-file-validate "$control/root/usr/share/applications/example.tavrel.qorva.desktop" ||
  fail "desktop-file-validate refused the menu entry"
appstreamcli validate --no-net --no-color \
  "$control/root/usr/share/metainfo/example.tavrel.qorva.metainfo.xml" ||
  fail "appstreamcli refused the metainfo"
for page in "$control"/root/usr/share/man/man1/{qorva,mdbwrite}.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $(basename "$page"): $warnings"
done

# The settings file is a conffile, commented out as shipped.
[ "$(cat "$control/program/conffiles" 2>/dev/null)" = /etc/qorva/Project1.ini ] ||
  fail "qorva's conffiles do not list /etc/qorva/Project1.ini alone"
if grep -Ev '^[[:space:]]*(;|#|\[|$)' "$control/root/etc/qorva/Project1.ini"; then
  fail "/etc/qorva/Project1.ini sets a key as shipped"
fi

# lintian --pedantic: errors, warnings and pedantic tags fail; of the
# informational tags, those of hardening and stripping fail a release build
# (spelling-error-in-binary, found in text the compiler packs together, is
# printed only).
lintian_out=$(lintian --pedantic --display-info --tag-display-limit 0 \
  "$driver" "$program" "$writer" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$lintian_out" ] || echo "$lintian_out"
if grep -q '^[EWP]:' <<<"$lintian_out"; then fail "lintian reports errors, warnings or pedantic tags"; fi
if [ $release -eq 1 ] && grep -qE '^I: [^ ]+: (hardening-|binary-has-unneeded-section)' <<<"$lintian_out"; then
  fail "lintian finds the binaries not hardened or not stripped"
fi

if [ $failures -ne 0 ]; then
  echo "check-packages: $failures check(s) failed" >&2
  exit 1
fi
echo "check-packages: $(basename "$driver") $(basename "$program") $(basename "$writer") pass"
