#!/usr/bin/env bash
# Rocket's steps per second in WebAssembly, under Node and in the web page's worker in Debian's
# chromium, headless, against the native runner with the x87's long double and with the
# software type; wall-clock time of one run of STEPS steps each (pin it to an idle core with
# taskset for steady figures; the browser runs processes of its own).
# Usage: bench/web_bench.sh X87_BUILD_DIR SOFT_BUILD_DIR [STEPS]
#   (each build dir holds src/run/tessaline-run; build-web/ is built here)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/site_server.sh
root=$(pwd)
x87_run="$1/src/run/tessaline-run"
soft_run="$2/src/run/tessaline-run"
steps=${3:-100000}

TESSALINE_BUILD_TARGETS="tessaline-run tessaline_site" scripts/build-web.sh >/dev/null
export PUPPETEER_SKIP_DOWNLOAD=1
(cd web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

# Steps per second of one command's run, by its wall-clock time.
rate() {
  local start end
  start=$(date +%s.%N)
  "$@" --preset Rocket --steps "$steps" --quiet
  end=$(date +%s.%N)
  python3 -c "print(round($steps / ($end - $start)))"
}

x87=$(rate "$x87_run")
soft=$(rate "$soft_run")
node=$(rate node build-web/tessaline-run.js)

start_site_server
browser=$(ORIGIN="$site_origin" STEPS=$steps \
  PUPPETEER="$root/web/node_modules/puppeteer-core" node bench/web_bench.mjs)

echo "Rocket, $steps steps, steps per second of wall-clock time:"
echo "| build | steps/s | against x87 | against the software type |"
echo "|---|---:|---:|---:|"
for row in "native, x87 $x87" "native, software type $soft" "WebAssembly, Node $node" \
  "WebAssembly, headless chromium $browser"; do
  name=${row% *}
  value=${row##* }
  python3 -c "print(f'| $name | $value | {$value / $x87:.2f} | {$value / $soft:.2f} |')"
done
