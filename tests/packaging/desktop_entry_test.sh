#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without errors, warnings or hints (one main
# category), starts the window with the file it is asked to open, claims the taon file type
# that the package's MIME file defines, and names its icon by the application id.
set -euo pipefail
entry=$1
mime_file=$2
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate missing (desktop-file-utils)"; exit 1; }

report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report"; exit 1; }
[ -z "$report" ] || { echo "$report"; echo "desktop-file-validate has something to say"; exit 1; }

id=$(basename "$entry" .desktop)
grep -qx 'Exec=tessaline %f' "$entry" || { echo "Exec must pass the one file to open: tessaline %f"; exit 1; }
grep -qx "Icon=$id" "$entry" || { echo "Icon must be the application id $id"; exit 1; }
grep -qx 'Name=Tessaline' "$entry" || { echo "Name must be Tessaline"; exit 1; }
type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime_file")
[ -n "$type" ] || { echo "no mime-type in $mime_file"; exit 1; }
grep -qx "MimeType=$type;" "$entry" || { echo "MimeType must claim $type"; exit 1; }
