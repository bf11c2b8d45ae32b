#!/usr/bin/env bash
# The page in a real browser: serves build/web on a free port of this machine and plays it in
# headless Chromium as a phone with a touch screen (tools/web/page-test.mjs). Usage:
#   tools/web/page-check.sh [DESKTOP_VANTA] [OUTPUT_DIR]
# Exit 77, "skipped", when there is no page, no Chromium or no DevTools driver (./vanta web
# --check installs both), or the page is of other sources than DESKTOP_VANTA.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WEB="$ROOT/build/web"
desktop="${1:-}"
out="${2:-$WEB/test/output}"
chromium="${VANTA_CHROMIUM:-/usr/bin/chromium}"
modules="$WEB/test/node_modules"
if [ ! -f "$WEB/index.html" ] || [ ! -f "$WEB/vanta-page.wasm" ]; then
    echo "no page (./vanta web makes one): nothing to play"
    exit 77
fi
if [ ! -x "$chromium" ] || ! command -v node >/dev/null || [ ! -d "$modules/puppeteer-core" ]; then
    echo "no Chromium or no DevTools driver (./vanta web --check installs them): the page is not played"
    exit 77
fi
expect="" pose_hash=""
# The race the page and the desktop both run for 600 exact frames (10 s) from the same seed.
pose_race="track=Track1&vehicle=CarA&type=Circuit&laps=2&opponents=3&seed=1&autopilot&frames=600"
if [ -n "$desktop" ]; then
    expect=$("$desktop" --version 2>/dev/null | sed 's/^vanta //')
    store=$(mktemp -d)
    pose_hash=$("$desktop" race --headless --track Track1 --vehicle CarA --type Circuit --laps 2 --opponents 3 --seed 1 \
                --max-seconds 10 --store "$store/store.db" --json 2>/dev/null |
                python3 -c 'import json,sys; print(json.load(sys.stdin)["poseHash"])' 2>/dev/null)
    rm -rf "$store"
fi
mkdir -p "$out"
log=$(mktemp)
node "$ROOT/tools/web/serve.mjs" 0 "$WEB" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$log"' EXIT
url=""
for _ in $(seq 1 50); do
    url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$log" | head -1)
    [ -n "$url" ] && break
    sleep 0.1
done
if [ -z "$url" ]; then
    echo "the page's server did not start: $(cat "$log")"
    exit 1
fi
VANTA_WEB_MODULES="$modules" VANTA_CHROMIUM="$chromium" VANTA_EXPECT_VERSION="$expect" \
    VANTA_EXPECT_POSE_HASH="$pose_hash" VANTA_POSE_RACE="$pose_race" \
    node "$ROOT/tools/web/page-test.mjs" "$url" "$out"
