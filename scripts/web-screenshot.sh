#!/usr/bin/env bash
# Draws the README's picture of the web page (docs/screenshots/web-page.png, or the path given):
# builds the page (scripts/build-web.sh), serves it on a free port of 127.0.0.1 for as long as
# it takes, and runs scripts/web-screenshot.mjs in Debian's chromium through puppeteer-core.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/site_server.sh
root=$(pwd)
out=$(realpath -m "${1:-docs/screenshots/web-page.png}")
TESSALINE_BUILD_TARGETS=tessaline_site scripts/build-web.sh
export PUPPETEER_SKIP_DOWNLOAD=1
(cd web && npm ci --no-audit --no-fund --loglevel=error)
start_site_server
ORIGIN="$site_origin" OUT="$out" PUPPETEER="$root/web/node_modules/puppeteer-core" \
  node scripts/web-screenshot.mjs
echo "$out"
