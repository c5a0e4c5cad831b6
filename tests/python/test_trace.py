"""The trace of a run: its rows against the state and against tessaline-run --trace."""

import csv

import numpy as np
import pytest

import tessaline
from conftest import extended_bytes

TAON_FIELDS = ["x", "y", "speed_x", "speed_y"]
CENTRE_FIELDS = ["centre_x", "centre_y", "centre_speed_x", "centre_speed_y"]


@pytest.mark.parametrize("preset, steps, every", [("Rocket", 600, 100), ("Sling2", 500, 1), ("NoSwifter", 7, 7)])
def test_the_last_row_is_the_state_after_the_run(preset, steps, every):
    state = tessaline.State.preset(preset)
    trace = state.run(steps, every=every)
    assert trace.shape == (steps // every + 1,)
    assert list(trace["step"]) == list(range(0, steps + 1, every))
    last = trace[-1]
    assert last["step"] == state.step_count == steps
    for field in TAON_FIELDS:
        assert extended_bytes(last[field]) == extended_bytes(getattr(state, field)), field
    assert extended_bytes(last["time"]) == extended_bytes(np.longdouble(steps) * state.different)


def test_the_first_row_is_the_state_at_the_start_and_a_later_run_goes_on_counting():
    state = tessaline.State.preset("Rocket")
    start = state.copy()
    first = state.run(10, every=3)
    for field in TAON_FIELDS:
        assert extended_bytes(first[0][field]) == extended_bytes(getattr(start, field))
    assert list(first["step"]) == [0, 3, 6, 9]
    assert state.step_count == 10
    assert list(state.run(6, every=3)["step"]) == [10, 13, 16]


def test_a_run_of_no_steps_is_one_row():
    trace = tessaline.State.startup().run(0, every=5)
    assert trace.shape == (1,) and trace[0]["step"] == 0


@pytest.mark.parametrize(
    "preset, arguments, options",
    [("Rocket", [], {}), ("BaronM", ["--structure", "Sling1", "--brake", "4"], {"structure": "Sling1", "brake": 4})],
)
def test_the_rows_are_those_of_the_runners_trace(run_program, tmp_path, preset, arguments, options):
    steps, every = 400, 40
    trace = tessaline.State.preset(preset).run(steps, every=every, **options)
    path = tmp_path / "trace.csv"
    run_program("--preset", preset, "--steps", str(steps), "--trace", str(path), "--every", str(every), *arguments)
    with path.open() as file:
        rows = list(csv.DictReader(file))
    assert len(rows) == len(trace)
    # 21 significant digits read back the very extended value.
    number = np.longdouble
    for row, ours in zip(rows, trace):
        assert int(row["step"]) == ours["step"]
        expected = [number(row["time"])]
        got = [ours["time"]]
        for i in range(7):
            for column, field in zip(["x", "y", "vx", "vy"], TAON_FIELDS):
                expected.append(number(row[f"{column}{i + 1}"]))
                got.append(ours[field][i])
        for column, field in zip(["centre_x", "centre_y", "centre_vx", "centre_vy"], CENTRE_FIELDS):
            expected.append(number(row[column]))
            got.append(ours[field])
        assert extended_bytes(got) == extended_bytes(expected), row["step"]


@pytest.mark.parametrize("every", [0, -3])
def test_every_must_be_one_or_more(every):
    with pytest.raises(ValueError, match="every must be 1 or more"):
        tessaline.State.startup().run(10, every=every)
