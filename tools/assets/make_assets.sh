#!/bin/sh
# Regenerates the front panel's pictures (medias/*.png), its seven-segment font
# (fonts/7segment.ttf) and the application icons (packaging/icons/*.png) from the scripts in
# this folder. A developer command: building, running and testing the program use the
# committed files and never need it.
#
# Needs these Debian packages, and installs those missing when run as root:
#   python3 python3-pil fonts-dejavu-core   (the pictures)
#   fontforge python3-fontforge fonts-dseg  (the font, derived from DSEG7 Classic Bold)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
packages="python3 python3-pil fonts-dejavu-core fontforge python3-fontforge fonts-dseg"
dseg=/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf

missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $package"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "make_assets.sh: missing Debian packages:$missing (run as root to install them)" >&2
        exit 1
    fi
    apt-get update
    # shellcheck disable=SC2086  # one word per package
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

# Debian's interpreter, where python3-pil and python3-fontforge live.
python=/usr/bin/python3
# FontForge stamps the font with this time instead of now, so a rerun gives the same file.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-1767225600}"

"$python" "$here/draw_panel.py" "$root/medias"
"$python" "$here/make_7segment_font.py" "$dseg" "$root/fonts/7segment.ttf"
"$python" "$here/draw_icon.py" "$root/medias/base_white.png" "$root/fonts/7segment.ttf" \
    "$root/fonts/DejaVuSansMono.ttf" "$root/packaging/icons"
# The window's own icon is the 64 px application icon, read with the other pictures.
cp "$root/packaging/icons/tqr350_64.png" "$root/medias/tqr350_icon.png"
echo "make_assets.sh: wrote medias/base_white.png, medias/butt_green_off.png," \
     "medias/butt_blue_off.png, medias/tqr350_icon.png, fonts/7segment.ttf and packaging/icons/tqr350_*.png"
