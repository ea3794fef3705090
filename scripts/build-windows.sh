#!/usr/bin/env bash
# Cross-builds the front panel for 64-bit Windows with mingw-w64 and packs
# dist/tqr350-<version>-windows-x64.zip: tqr350.exe (linked statically), medias/, fonts/ with
# the fonts' licences, and README.txt. Prints the zip's path on standard output, and its
# progress on standard error.
#
# FreeType, SFML, libmosquitto with OpenSSL, and cpp-httplib, for Windows come from
# scripts/build-windows-deps.sh, which builds them from Debian 12's own source packages once
# and keeps them in a cache outside the clone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows-panel"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="$(nproc)"

# Everything but the zip's path goes to standard error; the path goes to descriptor 3.
exec 3>&1 1>&2
"$root/scripts/install-deps.sh"

build_panel() {
  echo "tqr350.exe"
  # The cache entries' names change with their sources: what was found in older ones goes.
  # The HTTP outlets are asked for by name: a build folder from before the zip had them keeps OFF.
  cmake -S "$root" -B "$build/panel" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$deps_prefixes" \
    -U 'SFML_*' -U 'FREETYPE_*' -U 'MOSQUITTO_*' -U 'HTTPLIB_*' -DTQR350_HTTP_OUTLETS=ON \
    -DSFML_STATIC_LIBRARIES=TRUE -DTQR350_TESTS=OFF -DTQR350_BENCHMARKS=OFF >/dev/null
  nice -n 10 cmake --build "$build/panel" --target tqr350 -j"$jobs" >/dev/null
}

project_version() {
  local version
  version="$(cmake -DTQR350_ROOT="$root" -P "$root/cmake/print-project-version.cmake" 2>&1)"
  [[ "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]] || { echo "no project version: $version" >&2; return 1; }
  echo "$version"
}

pack_zip() {
  local version zip stage
  version="$(project_version)"
  zip="$root/dist/tqr350-$version-windows-x64.zip"
  stage="$build/stage/tqr350-$version-windows-x64"
  rm -rf "$build/stage"
  mkdir -p "$stage/medias" "$stage/fonts" "$root/dist"
  x86_64-w64-mingw32-strip -o "$stage/tqr350.exe" "$build/panel/tqr350.exe"
  cp "$root"/medias/*.png "$stage/medias/"
  cp "$root"/fonts/*.ttf "$root"/fonts/LICENSE-*.txt "$stage/fonts/"
  sed "s/@VERSION@/$version/" "$root/scripts/windows-readme.txt" | sed 's/$/\r/' >"$stage/README.txt"
  # The licences of the libraries built into the exe, as their builds installed them.
  local prefix prefixes
  IFS=';' read -r -a prefixes <<<"$deps_prefixes"
  for prefix in "${prefixes[@]}"; do
    if [[ -d "$prefix/share/licenses" ]]; then
      mkdir -p "$stage/licenses"
      cp -r "$prefix/share/licenses/." "$stage/licenses/"
    fi
  done
  rm -f "$zip"
  (cd "$build/stage" && zip -q -r -X "$zip" "tqr350-$version-windows-x64")
  echo "$zip" >&3
}

deps_prefixes="$("$root/scripts/build-windows-deps.sh")"
build_panel
pack_zip
