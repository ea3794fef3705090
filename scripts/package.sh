#!/usr/bin/env bash
# Installs what is missing, builds the front panel and makes its Debian package with CPack:
# dist/tqr350_<version>_amd64.deb (dependencies computed from the binary by dpkg-shlibdeps).
#
# Usage: scripts/package.sh [BUILD_DIR [OUTPUT_DIR]]
#   BUILD_DIR   build folder to use (default build-package/, configured here without tests
#               when it is new; an existing one, such as the test build, is used as it is)
#   OUTPUT_DIR  where the .deb goes (default dist/)
# Prints the package's path as its last line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-package}"
output="${2:-$root/dist}"
"$root/scripts/install-deps.sh"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQR350_TESTS=OFF -DTQR350_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target tqr350 tqr350-panel >/dev/null

# CPack stages in a folder of the build; only the .deb goes to the output folder.
staging="$build/debian-package"
rm -rf "$staging"
cpack --config "$build/CPackConfig.cmake" -B "$staging" >/dev/null
mkdir -p "$output"
package=$(find "$staging" -maxdepth 1 -name 'tqr350_*.deb' -print -quit)
[[ -n "$package" ]] || { echo "package.sh: CPack made no .deb" >&2; exit 1; }
cp "$package" "$output/"
echo "$output/$(basename "$package")"
