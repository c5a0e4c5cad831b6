#!/usr/bin/env bash
# Builds the web page into build-web/site/ (scripts/build-web.sh) and serves it with Python's
# http.server on this machine alone, at http://127.0.0.1:PORT/ (PORT from the environment,
# default 8080), until interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${PORT:-8080}
TESSALINE_BUILD_TARGETS=tessaline_site scripts/build-web.sh
echo "Tessaline's page: http://127.0.0.1:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
