"""The package's types as mypy reads them (PEP 561): typed programs that use it, one that it
must accept and lines it must refuse, each for the error it names."""

import re
import subprocess
import sys

import pytest

# A program as its user would write it, checked with --strict.
ACCEPTED = '''
import numpy as np
import numpy.typing as npt
import tessaline


def drift(name: str, steps: int) -> np.longdouble:
    if name not in tessaline.PRESETS:
        raise ValueError(name)
    state = tessaline.State.preset("Rocket")
    state.x = state.x + np.longdouble(1)
    state.step(10, structure="Sling1", form="PE", brake=3)
    trace: npt.NDArray[np.void] = state.run(steps, every=10)
    field: npt.NDArray[np.uint8] = tessaline.picture(state, steps, scale=2)
    text: str = tessaline.number_to_text(state.different, ",")
    number: np.longdouble = tessaline.text_to_number(text, ",")
    copied: tessaline.State = state.copy()
    count: int = copied.step_count + int(field.size)
    centre: np.longdouble = trace["centre_x"][-1]
    return np.longdouble(number + centre + count)


try:
    tessaline.State.open("x.tess").save("y.tess")
except tessaline.FileError as error:
    print(error.message, error.filename)
except tessaline.StepError as error:
    print(error.step, isinstance(error, tessaline.PlotError) and error.start)
'''

# What each line needs before it: the import and a state.
PREAMBLE = "import tessaline\nstate = tessaline.State()\n"

REFUSED = [
    ("not a preset", 'tessaline.State.preset("Moon")', "arg-type"),
    ("steps as a text", 'state.step("3")', "arg-type"),
    ("a brake beyond 5", "state.run(10, brake=6)", "arg-type"),
    ("a form that is not one", 'state.form = "P"', "assignment"),
    ("a scale beyond 6", "tessaline.picture(state, 10, scale=7)", "arg-type"),
    ("the step count as a text", "count: str = state.step_count", "assignment"),
    ("a wrapped function keeps its type", "text: int = tessaline.number_to_text(1.5)",
     "assignment"),
    ("the exceptions are typed", 'error: tessaline.StepError = tessaline.FileError("m", "f")',
     "assignment"),
    ("a name the package lacks", "tessaline.simulate(state)", "attr-defined"),
    ("the state is final", "class Mine(tessaline.State): pass", "misc"),
]


@pytest.fixture(scope="module")
def mypy_reports(tmp_path_factory):
    """mypy's errors, once for every program: the file's name and the error codes in it."""
    folder = tmp_path_factory.mktemp("typed")
    files = {"accepted": ACCEPTED}
    files.update({f"refused_{i}": PREAMBLE + line + "\n" for i, (_, line, _) in enumerate(REFUSED)})
    for name, text in files.items():
        (folder / f"{name}.py").write_text(text)
    result = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--show-error-codes",
         "--cache-dir", str(folder / "cache"), *sorted(f"{name}.py" for name in files)],
        cwd=folder, capture_output=True, text=True, check=False)
    assert "error: Cannot find implementation or library stub" not in result.stdout, result.stdout
    reports: dict[str, list[str]] = {name: [] for name in files}
    for line in result.stdout.splitlines():
        found = re.match(r"(\w+)\.py:\d+: error: .*\[([a-z-]+)\]$", line)
        assert found, result.stdout + result.stderr
        reports[found[1]].append(found[2])
    return reports


def test_mypy_accepts_a_typed_program(mypy_reports):
    assert mypy_reports["accepted"] == []


@pytest.mark.parametrize("index", range(len(REFUSED)), ids=[case[0] for case in REFUSED])
def test_mypy_refuses_a_wrong_line(mypy_reports, index):
    _, line, code = REFUSED[index]
    assert mypy_reports[f"refused_{index}"] == [code], line
