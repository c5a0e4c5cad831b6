#!/usr/bin/env bash
# The AppStream metainfo validates strictly (no error, warning or info; pedantic hints
# allowed) and names the desktop entry and the id that its file name carries.
set -euo pipefail
metainfo=$1
command -v appstreamcli >/dev/null || { echo "appstreamcli missing (appstream)"; exit 1; }

appstreamcli validate --no-net --strict --explain "$metainfo"

id=$(basename "$metainfo" .metainfo.xml)
grep -q "<id>$id</id>" "$metainfo" || { echo "the component id is not $id"; exit 1; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
  || { echo "the launchable is not $id.desktop"; exit 1; }
