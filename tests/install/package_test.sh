#!/usr/bin/env bash
# The Debian package as a user gets it: made by scripts/package.sh from this build, checked by
# lintian, desktop-file-validate and appstreamcli (an error fails the test), unpacked into a
# scratch root, and its tqr350 started from an unrelated working folder on the test display:
# it must become the installed panel program, show the panel from its installed pictures and
# exit 0 on a close request; with an installed font missing it must stop as it does in a
# checkout.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source_dir="$1" build_dir="$2" version="$3"
source "$source_dir/tests/display/panel_session.sh"
work=$(mktemp -d)
trap 'kill -9 "${PANEL_PID:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

package=$("$source_dir/scripts/package.sh" "$build_dir" "$work/dist" | tail -n 1)
[[ "$(basename "$package")" == "tqr350_${version}_amd64.deb" ]] || fail "package named $(basename "$package")"
for field in Section Maintainer Description; do
  [[ -n "$(dpkg-deb -f "$package" "$field")" ]] || fail "no $field in the package's control"
done
[[ "$(dpkg-deb -f "$package" Depends)" == *libsfml-graphics* ]] || fail "Depends lacks SFML: $(dpkg-deb -f "$package" Depends)"

# lintian: errors fail; warnings are shown.
lintian_status=0
lintian_report=$(lintian --fail-on error "$package" 2>&1) || lintian_status=$?
grep -v "^running with root privileges" <<<"$lintian_report" || true
[[ $lintian_status -eq 0 ]] || fail "lintian reports an error"

root="$work/root"
dpkg-deb -x "$package" "$root"
desktop_file=$(find "$root/usr/share/applications" -name '*.desktop')
metainfo=$(find "$root/usr/share/metainfo" -name '*.metainfo.xml')
[[ -n "$desktop_file" && -n "$metainfo" ]] || fail "no desktop entry or no AppStream metadata in the package"
desktop-file-validate "$desktop_file" || fail "desktop-file-validate reports an error"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli reports a problem"
icon=$(sed -n 's/^Icon=//p' "$desktop_file")
for size in 16 22 24 32 48 64 128 256; do
  [[ "$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png")" == "${size}x${size}" ]] ||
    fail "no ${size}x${size} icon named $icon"
done

# The logger service: the template unit, and its defaults file kept as a conffile.
unit="$root/usr/lib/systemd/system/tqr350-logger@.service"
[[ -f "$unit" ]] || fail "no tqr350-logger@.service in the package"
[[ -f "$root/etc/default/tqr350-logger" ]] || fail "no /etc/default/tqr350-logger in the package"
[[ -f "$root/etc/tqr350/tqr350.toml" ]] || fail "no /etc/tqr350/tqr350.toml in the package"
[[ "$(dpkg-deb --ctrl-tarfile "$package" | tar -xO ./conffiles)" == $'/etc/default/tqr350-logger\n/etc/tqr350/tqr350.toml' ]] ||
  fail "/etc/default/tqr350-logger and /etc/tqr350/tqr350.toml are not the conffiles"
# The service's settings hold no secret, and its own user must read them.
settings_entry=$(dpkg-deb -c "$package" | awk '$6 == "./etc/tqr350/tqr350.toml"')
[[ "$settings_entry" == "-rw-r--r-- root/root "* ]] ||
  fail "/etc/tqr350/tqr350.toml is not 0644 root:root in the package: $settings_entry"
# It may hold the broker's password: readable by root only (systemd reads it as root), and a
# changed copy that an older package left readable by everyone is closed on upgrade.
defaults_entry=$(dpkg-deb -c "$package" | awk '$6 == "./etc/default/tqr350-logger"')
[[ "$defaults_entry" == "-rw-r----- root/root "* ]] ||
  fail "/etc/default/tqr350-logger is not 0640 root:root in the package: $defaults_entry"
mkdir "$work/control"
dpkg-deb -e "$package" "$work/control"
[[ -x "$work/control/postinst" ]] || fail "no postinst in the package"
mkdir -p "$work/upgrade/etc/default"
touch "$work/upgrade/etc/default/tqr350-logger"
chmod 0644 "$work/upgrade/etc/default/tqr350-logger"
sed "s#/etc/default/#$work/upgrade/etc/default/#g" "$work/control/postinst" >"$work/postinst"
sh "$work/postinst" configure 0.0.1 || fail "postinst configure failed"
[[ "$(stat -c %a "$work/upgrade/etc/default/tqr350-logger")" == 640 ]] ||
  fail "postinst leaves a kept defaults file readable by everyone"
grep -qx 'ExecStart=/usr/bin/tqr350 --no-window --port %I --config-if-present /etc/tqr350/tqr350.toml --config-if-present /etc/tqr350/%I.toml $TQR350_LOGGER_OPTIONS' "$unit" ||
  fail "the unit does not start the windowless logger of its port with its settings files and the old options"
if command -v systemd-analyze >/dev/null; then
  # The unit as installed, its program looked for in the unpacked root.
  mkdir "$work/units"
  sed "s#/usr/bin/tqr350#$root/usr/bin/tqr350#" "$unit" >"$work/units/tqr350-logger@.service"
  verify=$(systemd-analyze verify --man=no "$work/units/tqr350-logger@ttyUSB0.service" 2>&1) ||
    fail "systemd-analyze verify: $verify"
  [[ -z "$verify" ]] || fail "systemd-analyze verify: $verify"
fi

# The service's files as the unpacked program reads them: the shipped common file (its
# examples in comments: one is taken) with a port's file beneath, whose key wins; a port
# without a file of its own runs from the common file; the old options on the command line win.
# The recordings' folder is not there, so each start ends at once naming the recording it chose.
etc="$work/etc-tqr350" absent="$work/absent"
mkdir "$etc"
sed "s|^#record = \"/var/lib/tqr350-logger/|record = \"$absent/|" "$root/etc/tqr350/tqr350.toml" >"$etc/tqr350.toml"
grep -qx "record = \"$absent/bench 1.csv\"" "$etc/tqr350.toml" ||
  fail "the shipped /etc/tqr350/tqr350.toml has no record example to take"
printf 'record = "%s/ttyUSB0 only.csv"\n' "$absent" >"$etc/ttyUSB0.toml"
chosen() {  # PORT [OPTIONS...]: the unit's command line with the files above; the refusal it ends with
  local port="$1"; shift
  env -u DISPLAY "$root/usr/bin/tqr350" --no-window --port "$port" --config-if-present "$etc/tqr350.toml" \
    --config-if-present "$etc/$port.toml" "$@" 2>&1 || true
}
for case in "ttyUSB0|$absent/ttyUSB0 only.csv" "ttyUSB1|$absent/bench 1.csv"; do
  port=${case%%|*} file=${case#*|}
  [[ "$(chosen "$port")" == "Error: Cannot record to $file: No such file or directory" ]] ||
    fail "the service of $port does not record to $file: $(chosen "$port")"
done
[[ "$(chosen ttyUSB0 --record "$absent/old.csv")" == "Error: Cannot record to $absent/old.csv: No such file or directory" ]] ||
  fail "the old options do not win over the settings files: $(chosen ttyUSB0 --record "$absent/old.csv")"

# tqr350 is the command line and the windowless logger, without a graphics library; for the
# window it becomes the panel program in libexec/tqr350/, found relative to itself.
program="$root/usr/bin/tqr350" panel_program="$root/usr/libexec/tqr350/tqr350-panel"
[[ -x "$panel_program" ]] || fail "no executable /usr/libexec/tqr350/tqr350-panel in the package"
graphics=$(readelf -d "$program" | grep NEEDED | grep -E 'lib(GL|OpenGL|X11|xcb|sfml)' || true)
[[ -z "$graphics" ]] || fail "/usr/bin/tqr350 needs graphics libraries: $graphics"

# The unpacked program, started from a folder without medias/ and fonts/: the same process
# goes on as the panel program.
mkdir "$work/elsewhere"
start_panel "$program" "$work/elsewhere"
wait_for_window
[[ "$(readlink "/proc/$PANEL_PID/exe")" == "$panel_program" ]] ||
  fail "the window's process is not the installed panel program: $(readlink "/proc/$PANEL_PID/exe")"
expected="$work/expected.png" shot="$work/shot.png"
convert "$source_dir/medias/base_white.png" "$source_dir/medias/butt_green_off.png" -geometry +593+30 -composite "$expected"
tries=0
until screenshot "$shot" && ! region_differs "$shot" "$expected" "829x66+0+0" && ! region_differs "$shot" "$expected" "829x195+0+408"; do
  ((tries++ < 50)) || fail "the unpacked program does not show the panel (see $shot)"
  sleep 0.2
done
close_panel
[[ $PANEL_STATUS -eq 0 ]] || fail "exit status $PANEL_STATUS after the close request"

# A damaged install stops as a checkout does, and the failed load names the installed file.
rm "$root/usr/share/tqr350/fonts/7segment.ttf"
start_panel "$program" "$work/elsewhere"
wait_for_exit 60
[[ $PANEL_STATUS -eq 1 ]] || fail "exit status $PANEL_STATUS with the installed 7segment.ttf missing"
[[ "$(tail -n 1 "$work/elsewhere/stdout")" == "Error loading font" ]] || fail "no \"Error loading font\" line"
grep -q "$root/usr/share/tqr350/fonts/7segment.ttf" "$work/elsewhere/stderr" ||
  fail "the failed load does not name the installed font: $(cat "$work/elsewhere/stderr")"
echo "package: ok"
