#!/usr/bin/env bash
# Whole races timed by the runner: a 3-lap race on the 100-slot track with 6, 20 and 100
# racers, reported as simulated seconds per wall second, wall milliseconds per racer per
# simulated second, and peak memory; with REPLAY=1 each race also keeps its replay (saved to
# a file at the end), as a race in the window does. Usage: [REPLAY=1] bench/races.sh [path/to/vanta]
set -euo pipefail
cd "$(dirname "$0")/.."
vanta="${1:-build/release/vanta}"
# GNU time measures each race's peak memory (./vanta setup installs its package, "time").
if [ ! -x /usr/bin/time ]; then
    echo "bench/races.sh: /usr/bin/time is missing: run ./vanta setup (or apt-get install time)" >&2
    exit 1
fi
if [ ! -x "$vanta" ]; then
    echo "bench/races.sh: $vanta is not built: run ./vanta build" >&2
    exit 1
fi
store="$(mktemp -d)"
trap 'rm -rf "$store"' EXIT
printf "%-7s %-9s %9s %9s %12s %18s %10s\n" racers state simulated wall "sim/wall" "ms/racer/sim-s" "peak MB"
replay=()
[ "${REPLAY:-0}" = 1 ] && replay=(--save-replay "$store/race.vrec")
for n in 6 20 100; do
    out="$store/$n.json"
    /usr/bin/time -o "$store/$n.peak" -f "%M" "$vanta" race --headless --track Track1Bench --seed 1 \
        --store "$store/$n.db" --set RaceManager.totalRacers=$n --set RaceManager.totalLaps=3 "${replay[@]}" --json > "$out" 2>"$store/$n.err" || {
        echo "bench/races.sh: the race with $n racers failed:" >&2
        cat "$store/$n.err" >&2
        exit 1
    }
    peak=$(tail -1 "$store/$n.peak")
    python3 - "$out" "$peak" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
n, s, w = len(d["racers"]), d["simulatedSeconds"], d["wallSeconds"]
# A race stopped at the time limit did not end, whatever state the race manager was in.
state = "TimeLimit" if d.get("timeLimitReached") else d["state"]
print(f"{n:<7} {state:<9} {s:9.1f} {w:9.2f} {s / w:12.1f} {w * 1000 / (n * s):18.3f} {int(sys.argv[2]) / 1024:10.1f}")
PY
done
