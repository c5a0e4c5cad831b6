#!/usr/bin/env bash
# The MIME package is well-formed, and once compiled by update-mime-database, as a desktop
# does at install time, a *.tess name maps to the taon file type with its own icon.
set -euo pipefail
package=$1
type=application/x-tessaline-taons
icon=application-x-tessaline-taons

xmllint --noout "$package"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/packages"
cp "$package" "$scratch/packages/"
update-mime-database "$scratch"

grep -qx "[0-9]*:$type:\*\.tess" "$scratch/globs2" || { cat "$scratch/globs2"; echo "*.tess does not map to $type"; exit 1; }
grep -qx "$type:$icon" "$scratch/icons" || { echo "$type has no icon $icon"; exit 1; }
grep -q '<comment>Tessaline experiment</comment>' "$scratch/$type.xml" || { echo "comment missing"; exit 1; }
