#!/usr/bin/env bash
# The browser build races the desktop's races: the same seeds and options give the same pose
# hash from build/web/vanta.js under Node.js as from the desktop program. Usage:
#   tools/web/check.sh DESKTOP_VANTA   (exit 77, "skipped", when there is no browser build)
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
desktop="${1:-$ROOT/build/release/vanta}"
web="$ROOT/build/web/vanta.js"
if [ ! -f "$web" ] || ! command -v node >/dev/null; then
    echo "no browser build (./vanta web makes one): nothing to compare"
    exit 77
fi
# A browser build of other sources races other races: compare only builds of one commit.
desktop_version=$("$desktop" --version 2>/dev/null)
web_version=$(node "$web" --version 2>/dev/null)
if [ "$desktop_version" != "$web_version" ]; then
    echo "the browser build is of other sources ($web_version, desktop $desktop_version): ./vanta web builds it anew"
    exit 77
fi
hash_of() { python3 -c 'import json,sys; print(json.load(sys.stdin)["poseHash"])'; }
status=0
while read -r track vehicle type laps seed; do
    opts=(race --headless --track "$track" --vehicle "$vehicle" --type "$type" --laps "$laps" --seed "$seed" --json
          --content "$ROOT/content")
    a=$("$desktop" "${opts[@]}" 2>/dev/null | hash_of)
    b=$(node "$web" "${opts[@]}" 2>/dev/null | hash_of)
    if [ -n "$a" ] && [ "$a" = "$b" ]; then
        echo "same race: $track $vehicle $type $laps lap(s), seed $seed: $a"
    else
        echo "DIFFERENT race: $track $vehicle $type $laps lap(s), seed $seed: desktop ${a:-none}, browser build ${b:-none}"
        status=1
    fi
done <<'RACES'
Track1 CarA Circuit 2 1
Harbour BikeA LapKnockout 2 2
Hillside CarB Drift 1 3
DriftTrack BikeB TimeTrial 2 4
RACES
exit "$status"
