#!/usr/bin/env bash
# Installs what is missing, builds, registers the Access ODBC driver with
# unixODBC, and starts the program on the shipped database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh normal
# The driver goes into the system's odbcinst.ini, which only root may write.
if [ "$(id -u)" -eq 0 ]; then
  bash scripts/register-driver.sh build
else
  sudo bash scripts/register-driver.sh build
fi
exec build/bin/Project1
