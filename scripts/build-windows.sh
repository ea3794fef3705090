#!/usr/bin/env bash
# Cross-builds the front panel for 64-bit Windows with mingw-w64 and packs
# dist/tqr350-<version>-windows-x64.zip: tqr350.exe (linked statically), medias/, fonts/ with
# the fonts' licences, and README.txt. Prints the zip's path on standard output, and its
# progress on standard error.
#
# FreeType and SFML for Windows are built from Debian 12's own source packages (apt-get source,
# which checks them against their .dsc) into build-windows-panel/deps/prefix, once; later runs
# reuse that prefix. A deb-src entry for bookworm is added to APT's sources when none is there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows-panel"
deps="$build/deps"
prefix="$deps/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
sfml_patch="$root/cmake/patches/sfml-2.5-mingw-opengl32.patch"
jobs="$(nproc)"

# Everything but the zip's path goes to standard error; the path goes to descriptor 3.
exec 3>&1 1>&2
"$root/scripts/install-deps.sh"

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# A fresh machine usually lists binary packages only.
ensure_source_entry() {
  if apt-get source --print-uris -qq freetype/bookworm >/dev/null 2>&1; then
    return 0
  fi
  echo "Adding a deb-src entry for bookworm to APT's sources"
  local entry
  entry="$(mktemp)"
  python3 "$root/scripts/bookworm-source-entry.py" >"$entry"
  as_root install -m 644 "$entry" /etc/apt/sources.list.d/tqr350-bookworm-src.sources
  rm -f "$entry"
  as_root apt-get update -qq
}

# fetch_source <source package>: unpacks a fresh copy of its bookworm version into
# $deps/src and prints the unpacked folder.
fetch_source() {
  local package="$1"
  mkdir -p "$deps/src"
  rm -rf "$deps/src/$package"-*/
  local sandbox=()  # root's downloads into a folder that APT's own user cannot enter
  [[ $(id -u) -ne 0 ]] || sandbox=(-o APT::Sandbox::User=root)
  (cd "$deps/src" && apt-get source -qq "${sandbox[@]}" "$package/bookworm" >"$deps/src/$package.log" 2>&1) ||
    { cat "$deps/src/$package.log" >&2; return 1; }
  local folders=("$deps/src/$package"-*/)
  [[ -d "${folders[0]}" ]] || { echo "apt-get source $package left no folder" >&2; return 1; }
  echo "${folders[0]%/}"
}

# cross_cmake <source> <build> <options...>: configures, builds and installs into the prefix;
# the tools' output goes to <build>.log, shown when a step fails.
cross_cmake() {
  local source="$1" binary="$2"; shift 2
  mkdir -p "$binary"
  if ! { cmake -S "$source" -B "$binary" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
           -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" &&
         nice -n 10 cmake --build "$binary" -j"$jobs" &&
         cmake --install "$binary"; } >"$binary.log" 2>&1; then
    cat "$binary.log" >&2
    return 1
  fi
}

# The prefix is current while its stamp matches this recipe's inputs.
deps_stamp() {
  { cat "$toolchain" "$sfml_patch"; declare -f cross_cmake build_dependencies; } |
    sha256sum | cut -d' ' -f1
}

build_dependencies() {
  local stamp
  stamp="$(deps_stamp)"
  if [[ -f "$prefix/.stamp" && "$(cat "$prefix/.stamp")" == "$stamp" ]]; then
    echo "FreeType and SFML for Windows: reusing $prefix"
    return 0
  fi
  rm -rf "$prefix" "$deps/build"
  ensure_source_entry

  echo "FreeType for Windows, from Debian's freetype source package"
  local freetype
  freetype="$(fetch_source freetype)"
  # No optional codecs: nothing else of them exists for Windows here.
  cross_cmake "$freetype" "$deps/build/freetype" \
    -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE \
    -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE

  echo "SFML for Windows, from Debian's libsfml source package"
  local sfml
  sfml="$(fetch_source libsfml)"
  patch -d "$sfml" -p1 --forward --quiet <"$sfml_patch"
  # Debian's tarball has no bundled Windows libraries: FreeType comes from the prefix.
  cross_cmake "$sfml" "$deps/build/sfml" \
    -DSFML_BUILD_AUDIO=FALSE -DSFML_BUILD_NETWORK=FALSE -DSFML_BUILD_EXAMPLES=FALSE \
    -DSFML_BUILD_DOC=FALSE -DSFML_USE_SYSTEM_DEPS=TRUE \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
    -DFREETYPE_INCLUDE_DIR_ft2build="$prefix/include/freetype2" \
    -DFREETYPE_INCLUDE_DIR_freetype2="$prefix/include/freetype2"
  echo "$stamp" >"$prefix/.stamp"
}

build_panel() {
  echo "tqr350.exe"
  cmake -S "$root" -B "$build/panel" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" -DSFML_STATIC_LIBRARIES=TRUE \
    -DTQR350_TESTS=OFF -DTQR350_BENCHMARKS=OFF >/dev/null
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
  rm -f "$zip"
  (cd "$build/stage" && zip -q -r -X "$zip" "tqr350-$version-windows-x64")
  echo "$zip" >&3
}

build_dependencies
build_panel
pack_zip
