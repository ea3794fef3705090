#!/usr/bin/env bash
# Cross-builds the Windows test programs with mingw-w64 (the serial link's Windows body, the
# readings, and GoogleTest from Debian's sources) and runs them under Wine in a private prefix,
# where a pseudo-terminal played by tests/windows/instrument_driver.py is the port COM5.
# Then builds the release zip (scripts/build-windows.sh) and runs the panel from it under Wine,
# end to end (tests/windows/panel_wine_test.py), in the same Wine session.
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

# The Windows libraries (libmosquitto with OpenSSL among them), from the cache outside the
# clone, built when missing; what was found in an older cache entry goes.
deps_prefixes="$("$root/scripts/build-windows-deps.sh")"
cmake -S "$root/tests/windows" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$deps_prefixes" -U 'MOSQUITTO_*' -U 'HTTPLIB_*' -DTQR350_HTTP_OUTLETS=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
zip_path="$("$root/scripts/build-windows.sh")" || zip_path=""
# The native demo panel and simulator draw the pictures that the Windows panel must match.
native="$root/build"
native_built=1
{ [[ -f "$native/CMakeCache.txt" ]] || cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null; } &&
  cmake --build "$native" -j"$(nproc)" --target tqr350-demo tqr350-simulator >/dev/null || native_built=0
# TQR350_BUILD_ONLY=1: the builds alone (scripts/test.sh builds them ahead while other tests run).
[[ "${TQR350_BUILD_ONLY:-0}" == 0 ]] || exit 0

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
# One Wine session for every program below: the server stays until stop_wine (a server that
# already runs for the prefix refuses and serves instead).
timeout 60 "$wineserver_program" -p || true

# Wine's device set-up service lists a COM port only with these values; the serial tests run
# without them (they check the list of a machine without ports).
com5_key='HKLM\System\CurrentControlSet\Enum\ACPI\PNP0501\5'
wine_reg() { timeout 60 "$wine_program" reg "$@" >/dev/null 2>&1; }
unlist_com5() { wine_reg delete "$com5_key" /f || true; }
list_com5() {
  wine_reg add "$com5_key" /v ClassGUID /t REG_SZ /d '{4D36E978-E325-11CE-BFC1-08002BE10318}' /f &&
    wine_reg add "$com5_key" /v Class /t REG_SZ /d Ports /f &&
    wine_reg add "$com5_key" /v FriendlyName /t REG_SZ /d 'Communications Port (COM5)' /f
}
unlist_com5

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

echo "=== the Windows zip $(basename "$zip_path") (Wine)"
panel_status=0
[[ -f "$zip_path" ]] || { echo "scripts/build-windows.sh made no zip"; panel_status=1; }
[[ $native_built -eq 1 ]] || { echo "the native demo panel did not build"; panel_status=1; }
[[ $panel_status -ne 0 ]] || list_com5 || panel_status=1
if [[ $panel_status -eq 0 ]]; then
  timeout 900 python3 "$root/tests/windows/instrument_driver.py" \
      --dosdevices "$WINEPREFIX/dosdevices" --port COM5 -- \
      env TQR350_WM_CLOSE="$root/tests/tools/close_window.py" TQR350_ASSET_DIR="$root" \
          TQR350_DEMO="$native/tqr350-demo" TQR350_SIMULATOR="$native/tqr350-simulator" \
          TQR350_PREPARE_TREE="$root/tools/simulator/prepare_port_tree.sh" \
          TQR350_MOSQUITTO_BROKER="$(command -v mosquitto || echo /usr/sbin/mosquitto)" \
          TQR350_MOSQUITTO_SUB="$(command -v mosquitto_sub)" TQR350_MOSQUITTO_PUB="$(command -v mosquitto_pub)" \
      python3 "$root/tests/windows/panel_wine_test.py" "$zip_path" "$wine_program" || panel_status=1
fi
unlist_com5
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
if [[ $panel_status -eq 0 ]]; then echo "windows zip: passed"; else echo "windows zip: FAILED"; status=1; fi
exit "$status"
