#!/usr/bin/env bash
# Registers the program's Access ODBC driver with unixODBC under the name the
# program asks for, "Microsoft Access Driver (*.mdb)", as driver and as set-up
# library (ConfigDSN), both the built libherbalaccessodbc.so by absolute path.
#
#   scripts/register-driver.sh <build-dir>
#
# Writes the system odbcinst.ini (run as root), or $ODBCSYSINI/odbcinst.ini
# when ODBCSYSINI is set (tests). Running it again leaves one entry, with the
# current path.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <build-dir>" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
library="$build/lib/libherbalaccessodbc.so"
if [ ! -f "$library" ]; then
  echo "$0: the driver is not built: $library" >&2
  exit 1
fi
name="Microsoft Access Driver (*.mdb)"

if [ -z "${ODBCSYSINI:-}" ] && [ "$(id -u)" -ne 0 ]; then
  echo "$0: run as root, or set ODBCSYSINI to a folder of your own" >&2
  exit 1
fi

# odbcinst -i counts installations; remove every earlier one first so the
# entry is written afresh (bounded: the count cannot be higher than this).
for _ in $(seq 1 100); do
  odbcinst -q -d -n "$name" >/dev/null 2>&1 || break
  odbcinst -u -d -n "$name" >/dev/null 2>&1 || break
done

template=$(mktemp)
trap 'rm -f "$template"' EXIT
cat >"$template" <<INI
[$name]
Description=Access (.mdb) files, read-only (Herbal Reference)
Driver=$library
Setup=$library
FileUsage=1
INI
odbcinst -i -d -f "$template" >/dev/null
echo "registered \"$name\" -> $library"
