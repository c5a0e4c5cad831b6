#!/usr/bin/env bash
# Tests the web page in Debian's chromium, headless, through puppeteer-core (web/package.json,
# installed here with npm ci; it downloads no browser): the page that scripts/build-web.sh puts
# in build-web/site/, served by the test on a free port of 127.0.0.1, against the native
# tessaline-run in build/, which is built first if it is not there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

TESSALINE_BUILD_TARGETS=tessaline-run scripts/build.sh build -DTESSALINE_RUNNER=ON
TESSALINE_BUILD_TARGETS=tessaline_site scripts/build-web.sh

export PUPPETEER_SKIP_DOWNLOAD=1
(cd web && npm ci --no-audit --no-fund --loglevel=error)

SITE="$root/build-web/site" RUNNER="$root/build/src/run/tessaline-run" \
  PUPPETEER="$root/web/node_modules/puppeteer-core" \
  node --test --test-concurrency=1 tests/web/page_test.mjs
