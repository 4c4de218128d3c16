#!/usr/bin/env bash
# Builds the Debian packages from a clean tree: a fresh release build in
# build-package/ with Debian's hardening flags, the packages checked by
# scripts/check-packages.sh, and the screenshot the AppStream data names.
# Everything lands in out/:
#   odbc-herbal-access_<version>_<arch>.deb   the Access ODBC driver
#   qorva_<version>_<arch>.deb                the program and its database
#   mdbwrite_<version>_<arch>.deb             the database writer
#   screenshot-<version>.png                  the program's window
# Install them with: apt-get install ./out/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=build-package
rm -rf "$dir" out
eval "$(dpkg-buildflags --export=sh)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHERBAL_STRICT=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"
bash scripts/check-packages.sh "$dir" out
version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
bash scripts/take-screenshot.sh "$dir" "out/screenshot-$version.png"
ls -l out/*.deb out/*.png
