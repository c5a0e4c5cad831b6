"""The field picture against tessaline-run --png, pixel for pixel."""

import pickle

import numpy as np
import pytest
from matplotlib import image

import tessaline
from conftest import state_bytes


def decoded_png(path) -> np.ndarray:
    pixels = image.imread(path)  # floats 0 to 1 for an 8-bit PNG
    assert pixels.dtype == np.float32
    return np.rint(pixels[..., :3] * 255).astype(np.uint8)


@pytest.mark.parametrize(
    "preset, steps, scale, arguments, options",
    [
        ("Rocket", 2000, 1, [], {}),
        ("ReversibleRotor", 1500, 2, [], {}),
        ("BaronMandHorse", 1000, 3, ["--brake", "3"], {"brake": 3}),
        ("Sling1", 1000, 6, ["--structure", "Sling2"], {"structure": "Sling2"}),
        ("NoSwifter", 0, 5, [], {}),
    ],
)
def test_the_picture_is_the_runners_png(run_program, tmp_path, preset, steps, scale, arguments, options):
    state = tessaline.State.preset(preset)
    before = state_bytes(state)
    pixels = tessaline.picture(state, steps, scale=scale, **options)
    assert pixels.shape == (526, 493, 3) and pixels.dtype == np.uint8
    assert state_bytes(state) == before
    path = tmp_path / "field.png"
    run_program("--preset", preset, "--steps", str(steps), "--png", str(path), "--scale", str(scale), *arguments)
    expected = decoded_png(path)
    assert expected.shape == pixels.shape
    assert np.array_equal(pixels, expected), f"{np.count_nonzero((pixels != expected).any(axis=2))} pixels differ"


def test_the_model_origin_is_at_row_and_column_260():
    state = tessaline.State()
    state.a = 1
    state.x = [0, 1, 0, 0, 0, 0, 0]
    state.y = [0, 0, 2, 0, 0, 0, 0]
    state.x[6], state.y[6] = -1, -1
    pixels = tessaline.picture(state, 0, scale=5)
    # Taons 1 to 6 stack at the centre, the last one drawn showing: taon 4 lime, 5 red, 6 aqua.
    assert list(pixels[260, 260]) == [0, 255, 255]
    assert list(pixels[260, 261]) == [255, 0, 0]
    assert list(pixels[262, 260]) == [0, 255, 255]
    assert list(pixels[259, 259]) == [255, 255, 255]
    assert np.count_nonzero(pixels.any(axis=2)) == 4


def far_start(state):
    state.x[0] = np.longdouble("1e30")


def far_after_a_step(state):
    state.speed_x[0] = np.longdouble("1e30")


@pytest.mark.parametrize(
    "spoil, step, start",
    [(far_start, 0, True), (far_after_a_step, 1, False)],
    ids=["far start", "far after a step"],
)
def test_a_failed_plot_raises_plot_error_with_the_runners_message(run_program, tmp_path, spoil, step,
                                                                  start):
    state = tessaline.State.preset("Rocket")
    spoil(state)
    state.save(tmp_path / "far.tess")
    state = tessaline.State.open(tmp_path / "far.tess")
    before = state_bytes(state)
    with pytest.raises(tessaline.PlotError) as caught:
        tessaline.picture(state, 3)
    assert isinstance(caught.value, tessaline.StepError)
    message = "Invalid floating point operation"
    assert (caught.value.message, caught.value.step, caught.value.start) == (message, step, start)
    assert pickle.loads(pickle.dumps(caught.value)).start == start
    assert state_bytes(state) == before
    result = run_program("--file", "far.tess", "--steps", "3", "--png", "far.png", status=1)
    assert result.stderr == f"{caught.value}\n"


def test_a_failed_step_in_a_picture_is_no_plot_error():
    state = tessaline.State.preset("Rocket")
    state.x[1], state.y[1] = state.x[0], state.y[0]
    with pytest.raises(tessaline.StepError) as caught:
        tessaline.picture(state, 3)
    assert type(caught.value) is tessaline.StepError
    assert str(caught.value) == "error at step 1: Floating point division by zero"


@pytest.mark.parametrize("scale, error", [(0, ValueError), (7, ValueError), (2.0, TypeError)])
def test_the_scale_is_a_button_one_to_six(scale, error):
    with pytest.raises(error):
        tessaline.picture(tessaline.State.startup(), 1, scale=scale)


def test_a_notebook_shows_a_state_as_its_field_where_its_taons_stand(tmp_path):
    # After some steps, under the state's own options: the PNG is picture(state, 0)'s field.
    state = tessaline.State.preset("BaronMandHorse")
    state.brake = 3
    state.step(300)
    before = state_bytes(state)
    path = tmp_path / "shown.png"
    path.write_bytes(state._repr_png_())
    np.testing.assert_array_equal(decoded_png(path), tessaline.picture(state, 0))
    assert state_bytes(state) == before
