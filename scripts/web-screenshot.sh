#!/usr/bin/env bash
# Draws the README's picture of the web page (docs/screenshots/web-page.png, or the path given):
# builds the page (scripts/build-web.sh), serves it on a free port of 127.0.0.1 for as long as
# it takes, and runs scripts/web-screenshot.mjs in Debian's chromium through puppeteer-core.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(realpath -m "${1:-docs/screenshots/web-page.png}")
TESSALINE_BUILD_TARGETS=tessaline_site scripts/build-web.sh
export PUPPETEER_SKIP_DOWNLOAD=1
(cd web && npm ci --no-audit --no-fund --loglevel=error)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
ORIGIN="http://127.0.0.1:$port/" OUT="$out" PUPPETEER="$root/web/node_modules/puppeteer-core" \
  node scripts/web-screenshot.mjs
echo "$out"
