#!/usr/bin/env bash
# The front panel without the instrument: installs what is missing, builds, starts the
# instrument simulator on a pseudo-terminal, presents that terminal as a USB serial port in a
# prepared folder, and starts the demo panel from the repository root. Click the connect key
# (or the green button) to see the four channels drift; closing the window ends both programs.
# Arguments are passed to the simulator (see build/tqr350-simulator --help), e.g. --rate 5.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target tqr350-demo tqr350-simulator -j"$(nproc)"

work="$(mktemp -d "${TMPDIR:-/tmp}/tqr350-demo.XXXXXX")"
simulator_pid=""
cleanup() {
  if [[ -n "$simulator_pid" ]]; then
    kill "$simulator_pid" 2>/dev/null || true
    wait "$simulator_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$root/build/tqr350-simulator" "$@" >"$work/simulator.out" &
simulator_pid=$!
terminal=""
for _ in $(seq 100); do
  terminal="$(head -n 1 "$work/simulator.out")"
  [[ -n "$terminal" ]] && break
  kill -0 "$simulator_pid" 2>/dev/null || { echo "demo: the simulator did not start" >&2; exit 1; }
  sleep 0.1
done
[[ -n "$terminal" ]] || { echo "demo: the simulator named no terminal" >&2; exit 1; }
"$root/tools/simulator/prepare_port_tree.sh" "$work/port" "$terminal"
echo "Simulated instrument on $terminal, listed as ttyUSB0"

cd "$root"
status=0
"$root/build/tqr350-demo" "$work/port/sys" "$work/port/dev" || status=$?
exit "$status"
