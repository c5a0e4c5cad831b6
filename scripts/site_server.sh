# Sourced by the scripts that load the web page in a browser (scripts/web-screenshot.sh,
# bench/web_bench.sh): serves build-web/site/ with Python's http.server on a free port of
# 127.0.0.1 until the script ends, once it answers; sets site_origin to its address.

start_site_server() {
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site >/dev/null 2>&1 &
  site_server=$!
  trap 'kill "$site_server" 2>/dev/null' EXIT
  site_origin="http://127.0.0.1:$port/"
  for _ in $(seq 50); do
    kill -0 "$site_server" 2>/dev/null || break  # it could not take the port
    python3 -c "import urllib.request; urllib.request.urlopen('$site_origin')" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the page's server at $site_origin did not answer" >&2
  return 1
}
