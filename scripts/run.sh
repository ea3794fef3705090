#!/usr/bin/env bash
# Installs what is missing, builds the front panel and starts it from the repository root,
# where it finds medias/ and fonts/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target tqr350 -j"$(nproc)"
cd "$root"
exec "$root/build/tqr350"
