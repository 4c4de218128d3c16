#!/usr/bin/env bash
# Builds the Debian packages from a clean tree: a fresh build in
# build-package/ of only what the packages ship (program, driver, writer,
# database, icons, man pages) with Debian's flags as dpkg-buildflags gives
# them (hardening included: fortified functions, bindnow), the packages
# checked by scripts/check-packages.sh and installed, used and removed in a
# throw-away root by scripts/check-install.sh, and the screenshot the
# AppStream data names. Everything lands in out/:
#   odbc-herbal-access_<version>_<arch>.deb   the Access ODBC driver
#   qorva_<version>_<arch>.deb                the program and its database
#   mdbwrite_<version>_<arch>.deb             the database writer
#   screenshot-<version>.png                  the program's window
# Install them with: apt-get install ./out/*.deb
#
#   scripts/package.sh [--no-screenshot] [<build-dir> [<out-dir>]]
#
# Compiler warnings stay warnings here: a newer compiler on the building
# machine must not stop a release. The test builds turn them into errors.
set -euo pipefail
cd "$(dirname "$0")/.."
screenshot=1
if [ "${1:-}" = --no-screenshot ]; then
  screenshot=0
  shift
fi
dir=${1:-build-package}
out=${2:-out}
bash scripts/install-deps.sh
rm -rf "$dir" "$out"

# CMake reads CFLAGS, CXXFLAGS and LDFLAGS from the environment, not
# CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) join the compilers'.
# The build type None adds no optimisation of its own to dpkg's -O2.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS" LDFLAGS
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DHERBAL_STRICT=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target herbal_shipped
bash scripts/check-packages.sh --release "$dir" "$out"
# Installed into a throw-away root, used, removed and purged (needs root;
# skipped without it unless CI=true).
installed=0
bash scripts/check-install.sh "$out" || installed=$?
[ $installed -eq 0 ] || [ $installed -eq 77 ] || exit 1
if [ $screenshot -eq 1 ]; then
  version=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  bash scripts/take-screenshot.sh "$dir" "$out/screenshot-$version.png"
fi
ls -l "$out"/*.deb "$out"/*.png 2>/dev/null || true
