#!/usr/bin/env bash
# Cross-builds the Windows test programs with mingw-w64 (the serial link's Windows body, the
# readout, and GoogleTest from Debian's sources) and runs them under Wine in a private prefix,
# where a pseudo-terminal played by tests/windows/instrument_driver.py is the port COM5.
# Prints each program's GoogleTest output, then one summary line; exits non-zero on a failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"
results="$build/results"

"$root/scripts/install-deps.sh"

wine_program="$(command -v wine64 || true)"
[[ -n "$wine_program" ]] || wine_program=/usr/lib/wine/wine64
wineserver_program="$(command -v wineserver || true)"
[[ -n "$wineserver_program" ]] || wineserver_program=/usr/lib/wine/wineserver

cmake -S "$root/tests/windows" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

# Wine headless and quiet, in a prefix of its own that this script alone uses.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { timeout 30 "$wineserver_program" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
if [[ ! -d "$WINEPREFIX/dosdevices" ]]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  timeout 300 "$wine_program" wineboot -i >/dev/null 2>&1
  timeout 60 "$wineserver_program" -w || true
fi

rm -rf "$results"
mkdir -p "$results"
status=0
while IFS= read -r program; do
  [[ -n "$program" ]] || continue
  name="$(basename "$program" .exe)"
  echo "=== $name (Wine)"
  # GoogleTest writes its XML report into the working folder: a relative path needs no
  # translation into a Windows path.
  (cd "$results" && timeout 900 python3 "$root/tests/windows/instrument_driver.py" \
      --dosdevices "$WINEPREFIX/dosdevices" --port COM5 -- \
      "$wine_program" "$program" --gtest_output="xml:$name.xml") || status=1
done < "$build/windows_test_programs.txt"
stop_wine

# One line for the whole run, counted from the XML reports.
python3 - "$results" <<'EOF' || status=1
import glob, os, sys
import xml.etree.ElementTree as ElementTree

passed = failed = skipped = 0
reports = glob.glob(os.path.join(sys.argv[1], "*.xml"))
for report in reports:
    for case in ElementTree.parse(report).iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif case.get("result") == "skipped" or case.find("skipped") is not None:
            skipped += 1
        else:
            passed += 1
print(f"windows: {passed} passed, {failed} failed, {skipped} skipped")
sys.exit(1 if failed or not reports or passed == 0 else 0)
EOF
exit "$status"
