#!/usr/bin/env bash
# The programs without a window need no Qt and no X: the libraries that the dynamic linker
# loads for each (ldd, all of them, indirect ones included) are found and none is Qt's, X's
# or the X keyboard's. Each argument is an executable or a shared object.
set -euo pipefail
export LC_ALL=C
[ $# -gt 0 ] || { echo "usage: $0 FILE..."; exit 2; }

status=0
for file in "$@"; do
  libraries=$(ldd "$file") || { echo "$file: ldd failed"; exit 1; }
  if ! grep -q 'libc\.so' <<<"$libraries"; then
    echo "$file: ldd lists no C library, so it read nothing:"; echo "$libraries"; status=1
  fi
  if grep -q 'not found' <<<"$libraries"; then
    echo "$file: libraries not found:"; grep 'not found' <<<"$libraries"; status=1
  fi
  toolkit=$(grep -E 'lib(Qt[0-9]*[A-Za-z]|X[0-9A-Za-z]|xcb|xkbcommon-x11|ICE|SM)' <<<"$libraries" || true)
  if [ -n "$toolkit" ]; then
    echo "$file links Qt or X:"; echo "$toolkit"; status=1
  fi
done
exit $status
