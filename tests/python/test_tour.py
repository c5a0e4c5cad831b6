"""examples/tour.ipynb runs headless from top to bottom, as Jupyter runs it, and shows what
it says it shows: the State's field, the plots, and the animation."""

import base64
import json
import os
import pathlib
import re
import subprocess

TOUR = pathlib.Path(__file__).resolve().parents[2] / "examples" / "tour.ipynb"


def test_the_tour_runs_and_shows_its_pictures(tmp_path):
    environment = dict(os.environ, PYDEVD_DISABLE_FILE_VALIDATION="1",
                       MPLCONFIGDIR=str(tmp_path / "matplotlib"))
    environment.pop("MPLBACKEND", None)  # the notebook's own inline plots
    subprocess.run(["jupyter-nbconvert", "--to", "notebook", "--execute", "--output-dir",
                    str(tmp_path), "--output", "tour", str(TOUR)],
                   check=True, env=environment, capture_output=True)
    cells = [c for c in json.loads((tmp_path / "tour.ipynb").read_text())["cells"]
             if c["cell_type"] == "code"]
    kinds = [[kind for output in cell["outputs"] for kind in output.get("data", {})]
             for cell in cells]
    assert "image/png" in kinds[0]  # the State, by its _repr_png_
    assert "image/png" in kinds[1] and "image/png" in kinds[2]  # the drift, the sweep
    html = next(o["data"]["text/html"] for o in cells[3]["outputs"] if "data" in o)
    gif = base64.b64decode(re.search(r"base64,([A-Za-z0-9+/=]+)", "".join(html)).group(1))
    assert gif.startswith(b"GIF89a")
