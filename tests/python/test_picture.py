"""The field picture against tessaline-run --png, pixel for pixel."""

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


@pytest.mark.parametrize("scale, error", [(0, ValueError), (7, ValueError), (2.0, TypeError)])
def test_the_scale_is_a_button_one_to_six(scale, error):
    with pytest.raises(error):
        tessaline.picture(tessaline.State.startup(), 1, scale=scale)
