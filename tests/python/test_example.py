"""The example of the README runs headless and writes its picture."""

import os
import subprocess
import sys
from pathlib import Path

from matplotlib import image

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "drift.py"


def test_drift_example_writes_its_picture(tmp_path):
    result = subprocess.run([sys.executable, str(EXAMPLE)], cwd=tmp_path, capture_output=True, text=True,
                            env={**os.environ, "MPLBACKEND": "Agg"}, check=False)
    assert result.returncode == 0, result.stderr
    picture = image.imread(tmp_path / "drift.png")
    height, width = picture.shape[:2]
    assert width > height > 200
    # The field and the plot: many colours, not one blank canvas.
    assert len({tuple(p) for p in picture.reshape(-1, picture.shape[2])[::97]}) > 10
