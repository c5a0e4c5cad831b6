#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without errors or warnings (hints are
# allowed: Education and Science are both main categories, on purpose) and starts the
# window by its plain name, with no arguments.
set -euo pipefail
entry=$1
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate missing (desktop-file-utils)"; exit 1; }

report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report"; exit 1; }
echo "$report"
if grep -E ': (error|warning):|does not contain a registered main category' <<<"$report"; then exit 1; fi

id=$(basename "$entry" .desktop)
grep -qx 'Exec=tessaline' "$entry" || { echo "Exec must be the bare program name"; exit 1; }
grep -qx "Icon=$id" "$entry" || { echo "Icon must be the application id $id"; exit 1; }
grep -qx 'Name=Tessaline' "$entry" || { echo "Name must be Tessaline"; exit 1; }
