#!/usr/bin/env bash
# A manual page renders with groff's and man's warnings on and not one message.
set -euo pipefail
page=$1
export LC_ALL=C.UTF-8

messages=$(groff -man -ww -z "$page" 2>&1)
[ -z "$messages" ] || { echo "$messages"; exit 1; }

messages=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$messages" ] || { echo "$messages"; exit 1; }

# The page must actually say something: the NAME line is what whatis and apropos index.
name=$(basename "$page" .1)
MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^ *$name - " || { echo "no NAME line for $name"; exit 1; }
