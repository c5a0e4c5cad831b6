"""What the tests of the Python module share: the real tessaline-run, and numbers as bytes."""

import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

import tessaline

# The x87 extended format: 10 bytes of each 16 of numpy.longdouble; the rest is padding.
EXTENDED_SIZE = 10


def extended_bytes(values) -> list[bytes]:
    """The 10 bytes of every number, as the taon file holds them."""
    array = np.ascontiguousarray(values, dtype=np.longdouble).reshape(-1)
    return [bytes(row[:EXTENDED_SIZE]) for row in array.view(np.uint8).reshape(-1, 16)]


def from_bytes(patterns: list[bytes]) -> np.ndarray:
    """numpy.longdouble numbers with the given 10-byte patterns, padding zero."""
    padded = b"".join(p + bytes(16 - EXTENDED_SIZE) for p in patterns)
    return np.frombuffer(padded, dtype=np.longdouble).copy()


def state_bytes(state: tessaline.State) -> list[bytes]:
    """Every number of the state, row by row, then the time step and the step count."""
    rows = [state.a, state.b, state.c, state.d, state.x, state.y, state.speed_x, state.speed_y]
    return [b for row in rows for b in extended_bytes(row)] + extended_bytes(
        state.different
    ) + [state.step_count.to_bytes(8, "little", signed=True)]


class Runner:
    """tessaline-run as a shell starts it, in a scratch folder."""

    def __init__(self, program: str, folder: Path):
        self.program = program
        self.folder = folder

    def __call__(self, *arguments: str, status: int = 0) -> subprocess.CompletedProcess:
        """Runs it and checks its exit status: 0 unless told otherwise."""
        result = subprocess.run(
            [self.program, *arguments, "--quiet"],
            capture_output=True,
            text=True,
            cwd=self.folder,
            env={**os.environ, "LC_ALL": "C"},
            check=False,
        )
        assert result.returncode == status, result.stderr
        return result


@pytest.fixture
def run_program(tmp_path: Path) -> Runner:
    program = os.environ.get("TESSALINE_RUN")
    if not program:
        pytest.fail("TESSALINE_RUN names no tessaline-run: run the tests through ctest")
    return Runner(program, tmp_path)
