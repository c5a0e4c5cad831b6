"""Provenance beside the files, read by Python's own json and hashlib: the sidecar of save
(the module's one output file), tessaline-run's sidecars, one final hash for one run from
tessaline-run --hash, its sidecar and the module's, and tessaline-run --verify of the module's
sidecars whatever the state went through."""

import hashlib
import json
from pathlib import Path

import pytest

import tessaline


def sha256(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


def sidecar_of(path: Path) -> dict:
    return json.loads(Path(f"{path}.provenance.json").read_bytes())


def test_save_writes_a_sidecar_of_its_start_steps_and_bytes(tmp_path):
    tessaline.State.preset("Rocket").save(tmp_path / "start.tess")
    state = tessaline.State.preset("Rocket")
    state.step(1500)
    state.run(500, every=100)
    path = tmp_path / "x.tess"
    state.save(path)
    sidecar = sidecar_of(path)
    record = path.read_bytes()
    start = (tmp_path / "start.tess").read_bytes()
    assert (sidecar["format"], sidecar["format_version"], sidecar["program"]) == (
        "tessaline-provenance", 1, "tessaline-python")
    assert sidecar["call"] == (
        f"tessaline.State.preset('Rocket').step(1500).run(500, every=100).save({str(path)!r})")
    assert (sidecar["structure"], sidecar["form"], sidecar["brake"]) == ("Rocket", "E", 1)
    assert (sidecar["steps"], sidecar["steps_done"]) == (2000, 2000)
    for absent in ("command_line", "every", "scale", "stop_message"):
        assert absent not in sidecar
    assert bytes.fromhex(sidecar["start_record"]) == start
    assert sidecar["start_sha256"] == sha256(start)
    assert sidecar["final_sha256"] == sha256(record)
    assert sidecar["output"] == {"kind": "tess", "file": str(path), "sha256": sha256(record)}
    assert sidecar["number_type"] in ("x87", "soft")
    assert isinstance(sidecar["version"], str) and isinstance(sidecar["source_commit"], str)
    assert sidecar["machine"]["processor"] and sidecar["machine"]["operating_system"]


def test_one_run_has_one_final_hash_from_the_runner_its_sidecar_and_the_module(run_program, tmp_path):
    result = run_program("--preset", "Rocket", "--brake", "3", "--steps", "2000", "--hash",
                         "--out", "r.tess")
    runner = sidecar_of(tmp_path / "r.tess")
    state = tessaline.State.preset("Rocket")
    state.step(2000, brake=3)
    state.save(tmp_path / "p.tess")
    module = sidecar_of(tmp_path / "p.tess")
    final = sha256((tmp_path / "p.tess").read_bytes())
    assert result.stdout == final + "\n"
    assert runner["final_sha256"] == module["final_sha256"] == final
    assert runner["start_record"] == module["start_record"]
    assert (runner["brake"], module["brake"], module["steps"]) == (3, 3, 2000)
    assert module["call"].startswith("tessaline.State.preset('Rocket').step(2000, brake=3).save(")
    assert runner["number_type"] == module["number_type"]


def steps_only(state):
    state.step(700)
    return 700, "tessaline.State.preset('Rocket').step(700)"


def other_options(state):
    state.step(300)
    state.step(200, brake=2)
    return 200, "tessaline.State.preset('Rocket').step(300).step(200, brake=2)"


def set_in_place(state):
    state.step(100)
    state.x[0] = 0.5
    state.step(150)
    return 150, "tessaline.State.preset('Rocket').step(100) [numbers set in place].step(150)"


def set_in_place_last(state):
    state.step(100)
    state.a[1] = 123.0
    return 0, "tessaline.State.preset('Rocket').step(100) [numbers set in place]"


def set_by_assignment(state):
    state.different = 0.00025
    state.step(80, structure="Sling1")
    return 80, "tessaline.State.preset('Rocket') [numbers set in place].step(80, structure='Sling1')"


def rows_assigned_from_a_copy(state):
    state.step(60)
    copy = state.copy()
    copy.step(40)
    state.x = copy.x
    state.y, state.speed_x, state.speed_y = copy.y, copy.speed_x, copy.speed_y
    return 0, "tessaline.State.preset('Rocket').step(60) [numbers set in place]"


@pytest.mark.parametrize("history", [steps_only, other_options, set_in_place, set_in_place_last,
                                     set_by_assignment, rows_assigned_from_a_copy],
                         ids=lambda h: h.__name__)
def test_the_runner_replays_the_sidecar_of_every_history(run_program, tmp_path, history):
    state = tessaline.State.preset("Rocket")
    state.structure = "Rocket"
    steps, call = history(state)
    state.save(tmp_path / "s.tess")
    sidecar = sidecar_of(tmp_path / "s.tess")
    assert sidecar["call"] == f"{call}.save({str(tmp_path / 's.tess')!r})"
    assert sidecar["steps"] == steps
    assert run_program("--verify", "s.tess.provenance.json").stdout == "same bits\n"


def test_the_runner_finds_the_change_of_a_file_the_module_saved(run_program, tmp_path):
    state = tessaline.State.preset("Sling2")
    state.step(300)
    state.save(tmp_path / "s.tess")
    record = bytearray((tmp_path / "s.tess").read_bytes())
    record[200] ^= 1
    (tmp_path / "s.tess").write_bytes(bytes(record))
    result = run_program("--verify", "s.tess.provenance.json", status=1)
    assert result.stdout == (f"final record of s.tess differs: expected sha256 {sha256(bytes(record))}, "
                             f"got {sidecar_of(tmp_path / 's.tess')['final_sha256']}\n")


def test_the_runners_sidecars_hash_the_files_as_python_reads_them(run_program, tmp_path):
    arguments = ["--preset", "Sling2", "--steps", "400", "--out", "o.tess", "--trace", "t.csv",
                 "--every", "50", "--png", "p.png", "--scale", "2"]
    run_program(*arguments)
    tessaline.State.preset("Sling2").save(tmp_path / "start.tess")
    for name, kind in [("o.tess", "tess"), ("t.csv", "trace"), ("p.png", "png")]:
        sidecar = sidecar_of(tmp_path / name)
        data = (tmp_path / name).read_bytes()
        assert sidecar["output"]["kind"] == kind
        assert sidecar["output"]["file"] == name
        assert sidecar["output"]["sha256"] == sha256(data)
        assert sidecar["command_line"][1:] == [*arguments, "--quiet"]
        assert bytes.fromhex(sidecar["start_record"]) == (tmp_path / "start.tess").read_bytes()
        assert (sidecar["every"], sidecar["scale"]) == (50, 2)
    assert len((tmp_path / "t.csv").read_text().splitlines()) == 1 + 400 // 50 + 1
    # The picture's pixels as the module draws them, and as Pillow decodes the file.
    pixels = tessaline.picture(tessaline.State.preset("Sling2"), 400, scale=2)
    assert sidecar_of(tmp_path / "p.png")["output"]["pixels_sha256"] == sha256(pixels.tobytes())
    image = pytest.importorskip("PIL.Image")
    decoded = image.open(tmp_path / "p.png").convert("RGB").tobytes()
    assert sidecar_of(tmp_path / "p.png")["output"]["pixels_sha256"] == sha256(decoded)


@pytest.mark.parametrize("name", ["m.gif", "m.mp4"])
def test_a_movie_has_the_sidecar_of_its_run_which_the_runner_replays(run_program, tmp_path, name):
    state = tessaline.State.preset("Rocket")
    state.step(300)
    state.save(tmp_path / "start.tess")
    path = tmp_path / name
    try:
        tessaline.movie(state, 200, path, frames=10, scale=2, brake=2)
    except RuntimeError as error:
        pytest.skip(f"no movie here: {error}")
    sidecar = sidecar_of(path)
    reached = state.copy()
    reached.step(200, brake=2)
    reached.save(tmp_path / "reached.tess")
    pixels = tessaline.picture(state, 200, scale=2, brake=2)
    assert sidecar["program"] == "tessaline-python"
    assert sidecar["call"] == (f"tessaline.movie(tessaline.State.preset('Rocket').step(300), 200, "
                               f"{str(path)!r}, frames=10, scale=2, brake=2)")
    assert (sidecar["structure"], sidecar["brake"], sidecar["steps"], sidecar["steps_done"],
            sidecar["frames"], sidecar["scale"]) == ("Rocket", 2, 200, 200, 10, 2)
    assert bytes.fromhex(sidecar["start_record"]) == (tmp_path / "start.tess").read_bytes()
    assert sidecar["final_sha256"] == sha256((tmp_path / "reached.tess").read_bytes())
    assert sidecar["output"] == {"kind": "movie", "file": str(path),
                                 "sha256": sha256(path.read_bytes()),
                                 "pixels_sha256": sha256(pixels.tobytes())}
    assert run_program("--verify", f"{name}.provenance.json").stdout == "same bits\n"


def test_a_movie_whose_run_fails_leaves_neither_it_nor_its_sidecar(tmp_path):
    state = tessaline.State.preset("Rocket")
    state.x[0] = 1e300
    with pytest.raises(tessaline.StepError):
        tessaline.movie(state, 10, tmp_path / "m.gif", frames=2)
    assert list(tmp_path.iterdir()) == []
