#!/usr/bin/env bash
# The guide's picture script draws, into a scratch folder, every picture that docs/guide.md
# shows from guide/ and no other, each a PNG; and each but the window's, whose trails depend on
# the machine's speed, has the pixels of the one kept in docs/guide/, so the guide shows what
# the programs draw now. (The files' bytes differ: the programs write the commit they were
# built from into every PNG.)
# Usage: guide_pictures_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
export LC_ALL=C.UTF-8

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$source_dir/scripts/guide_pictures.sh" "$scratch/pictures" "$(cd "$build_dir" && pwd)" \
  >"$scratch/log" 2>&1 || { cat "$scratch/log"; echo "scripts/guide_pictures.sh failed"; exit 1; }

# The pictures of the guide: ![...](guide/NAME.png), each once.
shown=$(grep -oE '\]\(guide/[^)]+\)' "$source_dir/docs/guide.md" | sed 's/^](guide\///; s/)$//' | sort -u)
drawn=$(cd "$scratch/pictures" && ls | sort)
[ -n "$shown" ] || { echo "the guide shows no picture from guide/"; exit 1; }
if [ "$shown" != "$drawn" ]; then
  echo "the pictures the guide shows and those the script draws differ (< shown, > drawn):"
  diff <(echo "$shown") <(echo "$drawn") || true
  exit 1
fi

pixels() { convert "$1" -depth 8 rgb:- | sha256sum; }

failed=0
for picture in $shown; do
  if [ "$(head -c 8 "$scratch/pictures/$picture" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    echo "$picture is not a PNG"; failed=1; continue
  fi
  [ "$picture" = window.png ] && continue
  [ "$(pixels "$scratch/pictures/$picture")" = "$(pixels "$source_dir/docs/guide/$picture")" ] ||
    { echo "docs/guide/$picture is not what the script draws now"; failed=1; }
done
if [ $failed -ne 0 ]; then
  echo "run scripts/guide_pictures.sh, look at the pictures, and keep them in docs/guide/"
  exit 1
fi
echo "$(wc -w <<<"$shown") pictures drawn, each the guide's"
