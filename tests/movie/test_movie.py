"""tessaline.movie and tessaline.animation: the library's movie of the same run byte for byte
(the movie_of_preset helper), picture()'s field as the GIF's last frame, the refusals."""

import base64
import os
import subprocess

import numpy as np
import pytest

import tessaline

HEIGHT, WIDTH = 526, 493


def library_movie(folder, preset: str, steps: int, frames: int, scale: int, name: str) -> bytes:
    """What the movie library writes for the preset's run, through its own C++ program."""
    path = folder / f"library-{name}"
    result = subprocess.run(
        [os.environ["TESSALINE_MOVIE_OF_PRESET"], preset, str(steps), str(frames), str(scale),
         str(path)], capture_output=True, text=True, check=False)
    assert result.returncode == 0, result.stderr
    return path.read_bytes()


def decoded_frames(path) -> np.ndarray:
    """Every frame as FFmpeg's own decoder shows it, (frames, 526, 493, 3) RGB bytes."""
    result = subprocess.run(
        [os.environ["TESSALINE_FFMPEG"], "-v", "error", "-i", str(path), "-fps_mode",
         "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        capture_output=True, check=False)
    assert result.returncode == 0, result.stderr.decode()
    return np.frombuffer(result.stdout, dtype=np.uint8).reshape(-1, HEIGHT, WIDTH, 3)


def state_numbers(state: tessaline.State) -> bytes:
    rows = [state.x, state.y, state.speed_x, state.speed_y]
    return b"".join(row.tobytes() for row in rows) + state.step_count.to_bytes(8, "little")


@pytest.mark.parametrize(
    "name, preset, steps, frames, scale",
    [
        ("run.gif", "Rocket", 300, 10, 1),
        ("run.mp4", "BaronM", 200, 8, 2),
        ("run.webm", "Sling1", 150, 5, 3),
        ("more-frames-than-steps.gif", "ReversibleRotor", 20, 50, 1),
        ("no-steps.mp4", "NoSwifter", 0, 3, 5),
    ],
)
def test_the_movie_is_the_librarys_byte_for_byte(tmp_path, name, preset, steps, frames, scale):
    state = tessaline.State.preset(preset)
    before = state_numbers(state)
    tessaline.movie(state, steps, tmp_path / name, frames=frames, scale=scale)
    written = (tmp_path / name).read_bytes()
    assert state_numbers(state) == before
    assert written == library_movie(tmp_path, preset, steps, frames, scale, name)
    # Deterministic: a second call, from the state the first left, gives the same bytes.
    tessaline.movie(state, steps, tmp_path / f"again-{name}", frames=frames, scale=scale)
    assert (tmp_path / f"again-{name}").read_bytes() == written


@pytest.mark.parametrize(
    "preset, steps, frames, options",
    [
        ("Rocket", 500, 4, {"scale": 2}),
        ("BaronMandHorse", 300, 3, {"brake": 3}),
        ("Sling1", 200, 200, {"structure": "Sling2", "scale": 6}),
    ],
)
def test_the_gifs_last_frame_is_the_picture(tmp_path, preset, steps, frames, options):
    state = tessaline.State.preset(preset)
    tessaline.movie(state, steps, tmp_path / "run.gif", frames=frames, **options)
    decoded = decoded_frames(tmp_path / "run.gif")
    assert len(decoded) == frames
    expected = tessaline.picture(state, steps, **options)
    assert np.array_equal(decoded[-1], expected), \
        f"{np.count_nonzero((decoded[-1] != expected).any(axis=2))} pixels differ"


def test_the_animation_is_the_gif_that_movie_writes(tmp_path):
    state = tessaline.State.preset("DispersibleRotor")
    animation = tessaline.animation(state, 240, frames=6, scale=2)
    assert isinstance(animation, tessaline.Animation)
    assert animation.frames == 6
    tessaline.movie(state, 240, tmp_path / "run.gif", frames=6, scale=2)
    assert animation.gif == (tmp_path / "run.gif").read_bytes()
    html = animation._repr_html_()
    start = html.index("data:image/gif;base64,") + len("data:image/gif;base64,")
    assert base64.b64decode(html[start:html.index('"', start)]) == animation.gif
    assert html.startswith("<img ") and f'width="{WIDTH}"' in html and f'height="{HEIGHT}"' in html
    assert repr(animation) == f"<tessaline.Animation frames=6 bytes={len(animation.gif)}>"


def test_a_name_of_another_kind_is_refused_and_nothing_written(tmp_path):
    path = tmp_path / "run.avi"
    path.write_bytes(b"old")
    with pytest.raises(ValueError) as refused:
        tessaline.movie(tessaline.State.preset("Rocket"), 10, path)
    assert str(refused.value) == f"{path}: a movie's name ends in .mp4, .webm or .gif"
    assert path.read_bytes() == b"old"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["run.avi"]


def test_a_path_that_cannot_be_written_raises_file_error(tmp_path):
    path = tmp_path / "missing" / "run.gif"
    with pytest.raises(tessaline.FileError) as refused:
        tessaline.movie(tessaline.State.preset("Rocket"), 10, path)
    assert str(refused.value) == f"{path}: File not found"
    assert refused.value.filename == str(path)


def test_a_failed_plot_writes_nothing_and_keeps_the_old_file(tmp_path):
    state = tessaline.State.preset("Rocket")
    state.x[0] = np.longdouble("1e30")
    path = tmp_path / "run.mp4"
    path.write_bytes(b"old")
    with pytest.raises(tessaline.PlotError):
        tessaline.movie(state, 10, path)
    assert path.read_bytes() == b"old"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["run.mp4"]


@pytest.mark.parametrize(
    "arguments, error, text",
    [
        ({"steps": -1}, ValueError, "steps must be 0 or more"),
        ({"frames": 0}, ValueError, "frames must be 1 or more"),
        ({"frames": "3"}, TypeError, "frames is a whole number, not str"),
        ({"frames": True}, TypeError, "frames is a whole number, not bool"),
        ({"scale": 7}, ValueError, None),
        ({"brake": 6}, ValueError, None),
    ],
)
def test_arguments_it_does_not_take_are_refused(tmp_path, arguments, error, text):
    given = {"steps": 10, "frames": 5, **arguments}
    steps = given.pop("steps")
    for make in (lambda: tessaline.movie(tessaline.State(), steps, tmp_path / "run.gif", **given),
                 lambda: tessaline.animation(tessaline.State(), steps, **given)):
        with pytest.raises(error) as refused:
            make()
        if text is not None:
            assert str(refused.value) == text
    assert list(tmp_path.iterdir()) == []
