#!/usr/bin/env bash
# The page's figures: its download (each file, and gzip'd as a server would send it), the time
# to its first frame and the frame times of a 6-racer race in headless Chromium with software
# WebGL (tools/web/page-figures.mjs). Needs ./vanta web --check to have run (the page, Chromium
# and the DevTools driver). Usage: bench/page.sh [SECONDS] [SCREENSHOT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
web=build/web
seconds="${1:-20}"
shot="${2:-$web/test/page-race6.png}"
if [ ! -f "$web/vanta-page.wasm" ] || [ ! -d "$web/test/node_modules/puppeteer-core" ] || [ ! -x /usr/bin/chromium ]; then
    echo "bench/page.sh: no page, Chromium or DevTools driver: run ./vanta web --check" >&2
    exit 1
fi
total=0 packed=0
for f in index.html vanta-page.js vanta-page.wasm vanta-page.data; do
    size=$(stat -c %s "$web/$f")
    gz=$(gzip -9c "$web/$f" | wc -c)
    total=$((total + size)) packed=$((packed + gz))
    printf "%-16s %10d bytes, gzip'd %9d\n" "$f" "$size" "$gz"
done
awk -v t="$total" -v p="$packed" 'BEGIN { printf "%-16s %10d bytes (%.1f MiB), gzip'"'"'d %9d (%.1f MiB)\n", "download", t, t / 1048576, p, p / 1048576 }'
log=$(mktemp)
node tools/web/serve.mjs 0 "$web" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$log"' EXIT
url=""
for _ in $(seq 1 50); do
    url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$log" | head -1 || true)
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || { echo "bench/page.sh: the server did not start: $(cat "$log")" >&2; exit 1; }
VANTA_WEB_MODULES="$web/test/node_modules" node tools/web/page-figures.mjs \
    "${url}?track=Track1&opponents=5&laps=3&seed=3&autopilot" "$seconds" "$shot"
