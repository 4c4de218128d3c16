#!/usr/bin/env bash
# Installs what is missing, builds, registers the Access ODBC driver with
# unixODBC, and starts the program on the shipped database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh normal
if [ -x scripts/register-driver.sh ]; then bash scripts/register-driver.sh build; fi
if [ -x build/bin/Project1 ]; then
  exec build/bin/Project1
fi
echo "The shipped database is at build/bin/TR_QORVA.mdb"
