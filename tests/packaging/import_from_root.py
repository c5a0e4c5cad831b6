"""Imports the package tessaline as this python would find it with no PYTHONPATH, were ROOT the
root.

Run with python3 -I (no PYTHONPATH, no user site): the python's own site directories, taken
under ROOT, go first on the module path. Prints where the package was found and the Rocket
preset's x; fails when the package or its extension came from elsewhere.
"""

import os
import site
import sys

root = sys.argv[1].rstrip("/")
sys.path[:0] = [root + folder for folder in site.getsitepackages()]

import tessaline  # noqa: E402

print(tessaline.__file__)
print(tessaline.State.preset("Rocket").x)
if not tessaline.__file__.startswith(root + "/"):
    sys.exit("imported another package")
# The extension is the package's own, beside its code.
if os.path.dirname(tessaline._tessaline.__file__) != os.path.dirname(tessaline.__file__):
    sys.exit("the package's extension came from elsewhere")
