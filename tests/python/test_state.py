"""States from Python against tessaline-run: loads, steps and taon files, bit for bit."""

import copy
import struct
from pathlib import Path

import numpy as np
import pytest

import tessaline
from conftest import EXTENDED_SIZE, extended_bytes, from_bytes, state_bytes

STEPS = 300
ROW_NAMES = ["a", "b", "c", "d", "x", "y", "speed_x", "speed_y"]


def extended(mantissa: int, sign_exponent: int) -> bytes:
    """The 10 bytes of an extended number: the significand, then the sign and exponent."""
    return struct.pack("<QH", mantissa, sign_exponent)


# Bit patterns that must pass unchanged: every kind the format has.
PATTERNS = {
    "one": extended(0x8000000000000000, 0x3FFF),
    "minus 200": extended(0xC800000000000000, 0xC006),
    "minus zero": extended(0, 0x8000),
    "smallest subnormal": extended(1, 0),
    "largest subnormal": extended(0x7FFFFFFFFFFFFFFF, 0),
    "pseudo-denormal": extended(0x8000000000000001, 0),
    "infinity": extended(0x8000000000000000, 0x7FFF),
    "quiet NaN": extended(0xC000000000000000, 0x7FFF),
    "quiet NaN with payload": extended(0xC000000000001234, 0xFFFF),
    "signalling NaN": extended(0x8000000000000001, 0x7FFF),
    "signalling NaN, top payload bit": extended(0xA000000000000000, 0xFFFF),
    "largest": extended(0xFFFFFFFFFFFFFFFF, 0x7FFE),
}


def record(rows: list[list[bytes]], different: bytes, unused: bytes = bytes(6)) -> bytes:
    return b"".join(b"".join(row) for row in rows) + different + unused


@pytest.mark.parametrize(
    "preset, options, arguments",
    [(name, {}, []) for name in tessaline.PRESETS]
    + [
        ("Rocket", {"brake": 5}, ["--brake", "5"]),
        ("Sling1", {"brake": 3, "structure": "Sling2"}, ["--brake", "3", "--structure", "Sling2"]),
        ("NoSwifter", {"brake": 4}, ["--brake", "4"]),
    ],
    ids=lambda v: str(v) if not isinstance(v, list) else None,
)
def test_preset_run_saves_the_bytes_of_the_runners_out(run_program, tmp_path, preset, options, arguments):
    state = tessaline.State.preset(preset)
    state.step(STEPS, **options)
    state.save(tmp_path / "python.tess")
    run_program("--preset", preset, "--steps", str(STEPS), "--out", str(tmp_path / "run.tess"), *arguments)
    assert (tmp_path / "python.tess").read_bytes() == (tmp_path / "run.tess").read_bytes()


@pytest.mark.parametrize("form", tessaline.FORMS)
def test_startup_run_saves_the_bytes_of_the_runners_out(run_program, tmp_path, form):
    state = tessaline.State.startup()
    assert state.structure == "TableOfData"
    state.step(STEPS, form=form)
    state.save(tmp_path / "python.tess")
    run_program("--steps", str(STEPS), "--form", form, "--out", str(tmp_path / "run.tess"))
    assert (tmp_path / "python.tess").read_bytes() == (tmp_path / "run.tess").read_bytes()


def test_steps_in_pieces_give_the_bits_of_one_run():
    whole = tessaline.State.preset("BaronMandHorse")
    whole.step(STEPS)
    pieces = tessaline.State.preset("BaronMandHorse")
    for n in (1, 0, 99, 200):
        pieces.step(n)
    assert state_bytes(pieces) == state_bytes(whole)


@pytest.mark.parametrize("structure", ["Rocket", "Sling1", "NoSwifter"])
def test_open_starts_as_the_runners_file(run_program, tmp_path, structure):
    # A with more digits than the table shows: both pass it through its 15-digit text.
    start = tessaline.State.preset("Rocket")
    start.a = start.a / 3
    start.x[0] = np.longdouble(1) / 7
    start.save(tmp_path / "start.tess")

    state = tessaline.State.open(tmp_path / "start.tess", structure=structure)
    assert state.structure == structure
    assert state.step_count == 0
    expected_a = [tessaline.text_to_number(tessaline.number_to_text(a)) for a in start.a]
    assert extended_bytes(state.a) == extended_bytes(expected_a)
    assert extended_bytes(state.x) == extended_bytes(start.x)
    state.step(STEPS)
    state.save(tmp_path / "python.tess")
    run_program("--file", str(tmp_path / "start.tess"), "--structure", structure, "--steps", str(STEPS),
                "--out", str(tmp_path / "run.tess"))
    assert (tmp_path / "python.tess").read_bytes() == (tmp_path / "run.tess").read_bytes()


def test_rows_written_from_numpy_are_where_the_step_starts(run_program, tmp_path):
    # Taon 1 moves under NoSwifter, taon 7 is held fixed and pulls through its position.
    state = tessaline.State.preset("NoSwifter")
    state.x[0] = np.longdouble("0.25")
    state.y = state.y + np.longdouble(1) / 3
    state.speed_x[6] = 2
    state.save(tmp_path / "start.tess")
    state.step(STEPS)
    state.save(tmp_path / "python.tess")
    run_program("--file", str(tmp_path / "start.tess"), "--structure", "NoSwifter", "--steps", str(STEPS),
                "--out", str(tmp_path / "run.tess"))
    assert (tmp_path / "python.tess").read_bytes() == (tmp_path / "run.tess").read_bytes()


def test_a_state_written_from_numpy_saves_the_bytes_given(tmp_path):
    patterns = list(PATTERNS.values())
    rows = [[patterns[(r * 7 + i) % len(patterns)] for i in range(7)] for r in range(8)]
    given = record(rows, PATTERNS["signalling NaN"])
    state = tessaline.State()
    for name, row in zip(ROW_NAMES, rows):
        setattr(state, name, from_bytes(row))
    state.different = from_bytes([PATTERNS["signalling NaN"]])[0]
    state.save(tmp_path / "given.tess")
    assert (tmp_path / "given.tess").read_bytes() == given


@pytest.mark.parametrize("pattern", PATTERNS.values(), ids=PATTERNS.keys())
@pytest.mark.parametrize("row", ROW_NAMES)
def test_numbers_round_trip_bit_for_bit(row, pattern):
    state = tessaline.State.preset("Rocket")
    getattr(state, row)[3] = from_bytes([pattern])[0]
    for copied in (state, state.copy(), copy.deepcopy(state)):
        assert extended_bytes(getattr(copied, row))[3] == pattern
    state.different = from_bytes([pattern])[0]
    assert extended_bytes(state.different) == [pattern]


def test_open_keeps_every_bit_but_those_of_a(tmp_path):
    patterns = list(PATTERNS.values())
    rows = [[extended(0x8000000000000000, 0x3FFF)] * 7]
    rows += [[patterns[(r * 7 + i) % len(patterns)] for i in range(7)] for r in range(7)]
    given = record(rows, PATTERNS["quiet NaN with payload"], unused=b"\x01\x02\x03\x04\x05\x06")
    (tmp_path / "given.tess").write_bytes(given + b"more")
    state = tessaline.State.open(tmp_path / "given.tess")
    for name, row in zip(ROW_NAMES, rows):
        assert extended_bytes(getattr(state, name)) == row, name
    state.save(tmp_path / "saved.tess")
    assert (tmp_path / "saved.tess").read_bytes() == given[:570] + bytes(6)


def test_fixed_taons_keep_their_bit_patterns_through_steps(tmp_path):
    state = tessaline.State.preset("Sling1")
    state.speed_x[3:] = from_bytes([PATTERNS["signalling NaN"], PATTERNS["pseudo-denormal"],
                                    PATTERNS["quiet NaN with payload"], PATTERNS["minus zero"]])
    fixed = extended_bytes(state.speed_x[3:])
    state.step(50)
    assert extended_bytes(state.speed_x[3:]) == fixed


def test_open_refuses_an_a_that_is_not_a_number(tmp_path):
    rows = [[PATTERNS["one"]] * 7 for _ in range(8)]
    rows[0][2] = PATTERNS["quiet NaN"]
    (tmp_path / "nan.tess").write_bytes(record(rows, PATTERNS["one"]))
    with pytest.raises(ValueError, match="^'NAN' is not a valid floating point value$"):
        tessaline.State.open(tmp_path / "nan.tess")


def test_a_row_view_keeps_the_state_alive_and_writes_it():
    row = tessaline.State.preset("Rocket").x
    row[:] = 5
    assert row.dtype == np.longdouble and row.shape == (7,)
    state = tessaline.State.preset("Rocket")
    view = state.speed_y
    state.speed_y = 3
    assert list(view) == [3] * 7


@pytest.mark.parametrize(
    "name, value, message",
    [
        ("x", [1, 2, 3], "x needs 7 numbers, got 3"),
        ("a", [], "a needs 7 numbers, got 0"),
        ("speed_y", [0.5] * 8, "speed_y needs 7 numbers, got 8"),
        ("d", [[1] * 7] * 2, r"d needs 7 numbers, got an array of shape \(2, 7\)"),
    ],
)
def test_a_row_of_another_length_says_how_many_it_needs(name, value, message):
    state = tessaline.State.preset("Rocket")
    before = state_bytes(state)
    with pytest.raises(ValueError, match=f"^{message}$"):
        setattr(state, name, value)
    assert state_bytes(state) == before


@pytest.mark.parametrize(
    "name, value, error",
    [
        ("x", [1, 2, 3], ValueError),
        ("a", "1.5", TypeError),
        ("y", ["1"] * 7, TypeError),
        ("different", "0.0005", TypeError),
        ("different", [1, 2], TypeError),
        ("structure", "Rockt", ValueError),
        ("form", "pe", ValueError),
        ("brake", 6, ValueError),
        ("brake", True, TypeError),
        ("x", [None] * 7, TypeError),
        ("x", None, TypeError),
        ("speed_x", np.array([1.0, 2.0, 3.0, None, 5.0, 6.0, 7.0], dtype=object), TypeError),
        ("b", [1j] * 7, TypeError),
        ("different", None, TypeError),
        ("different", 1j, TypeError),
    ],
)
def test_bad_values_are_refused_and_change_nothing(name, value, error):
    state = tessaline.State.preset("Rocket")
    before = state_bytes(state)
    with pytest.raises(error):
        setattr(state, name, value)
    assert state_bytes(state) == before
    assert (state.structure, state.form, state.brake) == ("Rocket", "E", 1)


# Largest finite number: all 64 significand bits set, exponent 16383.
LARGEST = (2**64 - 1) * 2**16320
HALF_AN_ULP_OF_LARGEST = 2**16319


@pytest.mark.parametrize(
    "value, pattern",
    [
        (0, extended(0, 0)),
        (2**70, extended(0x8000000000000000, 0x3FFF + 70)),
        (2**63 + 1, extended(0x8000000000000001, 0x3FFF + 63)),
        # 65 bits and more: to the nearest, ties to even.
        (2**64 + 1, extended(0x8000000000000000, 0x3FFF + 64)),
        (2**64 + 3, extended(0x8000000000000002, 0x3FFF + 64)),
        (2**65 + 3, extended(0x8000000000000001, 0x3FFF + 65)),
        (-(2**66 - 1), extended(0x8000000000000000, 0x8000 | (0x3FFF + 66))),
        (LARGEST + HALF_AN_ULP_OF_LARGEST - 1, PATTERNS["largest"]),
    ],
    ids=["0", "2**70", "2**63 + 1", "2**64 + 1", "2**64 + 3", "2**65 + 3", "-(2**66 - 1)",
         "just below half past the largest"],
)
def test_an_int_of_any_size_is_the_nearest_number(value, pattern):
    state = tessaline.State()
    state.different = value
    # Among other numbers, which numpy alone would make floats of.
    state.x = [-1, value, 0.5, 0, 0, 0, 0]
    assert extended_bytes(state.different) == [pattern]
    assert extended_bytes(state.x)[1] == pattern
    assert tessaline.number_to_text(value) == tessaline.number_to_text(from_bytes([pattern])[0])


def set_different(state, value):
    state.different = value


def set_x(state, value):
    state.x = value


def set_a(state, value):
    state.a = value


def show(state, value):
    tessaline.number_to_text(value)


NUMBER_ENTRIES = [set_different, set_x, set_a, show]


@pytest.mark.parametrize("entry", NUMBER_ENTRIES, ids=lambda e: e.__name__)
@pytest.mark.parametrize(
    "value, error",
    [
        (10**5000, OverflowError),
        (-(10**5000), OverflowError),
        (LARGEST + HALF_AN_ULP_OF_LARGEST, OverflowError),  # a tie, to the even: 2**16384
        (True, TypeError),
        (False, TypeError),
        (np.True_, TypeError),
    ],
    ids=["10**5000", "-10**5000", "half past the largest", "True", "False", "numpy True"],
)
def test_an_int_too_large_overflows_and_a_bool_is_no_number(entry, value, error):
    state = tessaline.State.preset("Rocket")
    before = state_bytes(state)
    with pytest.raises(error):
        entry(state, value)
    assert state_bytes(state) == before


@pytest.mark.parametrize(
    "value, error",
    [
        ([0, 0, 0, 0, 0, 0, 10**5000], OverflowError),
        ([1, 2, 3, 4, 5, 6, True], TypeError),
        (np.ones(7, dtype=bool), TypeError),
    ],
    ids=["one too large", "one bool among ints", "numpy bools"],
)
def test_a_row_with_one_bad_number_is_refused_whole(value, error):
    state = tessaline.State.preset("Rocket")
    before = state_bytes(state)
    with pytest.raises(error):
        state.x = value
    assert state_bytes(state) == before


def test_a_state_made_by_new_alone_is_a_whole_zero_state():
    made = tessaline.State.__new__(tessaline.State)
    assert state_bytes(made) == state_bytes(tessaline.State())
    assert repr(made) == "<tessaline.State step_count=0 structure='TableOfData'>"
    start = tessaline.State.startup()
    for row in ["a", "b", "c", "d", "x", "y", "speed_x", "speed_y", "different"]:
        setattr(made, row, getattr(start, row))
    made.step(50)
    start.step(50)
    assert state_bytes(made) == state_bytes(start)


def test_state_takes_no_subclass():
    with pytest.raises(TypeError):
        type("Sub", (tessaline.State,), {})


def test_preset_refuses_table_of_data_and_names_the_presets():
    with pytest.raises(ValueError, match="'TableOfData' is not a preset Structure: one of Rocket, "):
        tessaline.State.preset("TableOfData")
