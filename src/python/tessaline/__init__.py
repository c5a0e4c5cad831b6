"""The seven taons of Tessaline, from Python.

The same core as the window and tessaline-run: the law, the time step, the
presets, the 576-byte taon files and the number text. Every number is a
numpy.longdouble, which on x86-64 Linux is the program's own 80-bit extended
format, so no bit is lost on the way in or out.

    import tessaline
    state = tessaline.State.preset("Rocket")
    trace = state.run(20000, every=100)     # a numpy structured array
    print(state.x, trace["centre_x"][-1])
    field = tessaline.picture(tessaline.State.preset("Rocket"), 20000)

State       one experiment: the parameters, positions and speeds of the seven
            taons, the time step, the step count and the options of its steps.
StepError   a floating-point error stopped a step (an ArithmeticError).
PlotError   the plot of a picture failed, no step (a StepError).
FileError   a taon file could not be read or written (an OSError).
picture     the field after a run, as the window and tessaline-run --png draw it.
movie       the field of a run as a movie file: .mp4, .webm or .gif.
animation   the same as a GIF that a Jupyter notebook plays (an Animation).
number_to_text, text_to_number
            the text form of numbers in the parameter table.
STRUCTURES, PRESETS, FORMS
            the names that the options take.

Taon i (1 to 7) is at index i - 1 of every row.
"""

import functools
import typing


def _check_numpy() -> None:
    """Says what is missing when numpy is: the extension's own start would fail with no more
    than "initialization failed", as it does in a virtual environment without the system's
    packages or in another python than the one it was built for."""
    try:
        import numpy  # noqa: F401
    except ImportError as error:
        import pathlib
        import re
        import sys

        # The extension's name carries the version of its python:
        # _tessaline.cpython-311-x86_64-linux-gnu.so is Python 3.11's.
        built_for = "an unknown Python"
        for extension in sorted(pathlib.Path(__file__).parent.glob("_tessaline.*")):
            match = re.match(r"_tessaline\.cpython-(\d)(\d+)-", extension.name)
            if match:
                built_for = f"Python {match[1]}.{match[2]}"
        raise ImportError(
            f"tessaline needs numpy (python3-numpy), which this python ({sys.executable}) "
            f"cannot import; the module was built for {built_for}"
        ) from error


_check_numpy()

from . import _tessaline  # noqa: E402
from ._errors import FileError, PlotError, StepError
from ._tessaline import FORMS, PRESETS, STRUCTURES, State
from ._tessaline import Animation

__all__ = [
    "Animation",
    "FORMS",
    "FileError",
    "PRESETS",
    "PlotError",
    "STRUCTURES",
    "State",
    "StepError",
    "animation",
    "movie",
    "number_to_text",
    "picture",
    "text_to_number",
]


_Function = typing.TypeVar("_Function", bound=typing.Callable[..., typing.Any])


def _as_function(builtin: _Function) -> _Function:
    """A plain function around a function of the extension, with its name, signature and
    docstring: help() takes the extension's own for a method of a capsule."""

    @functools.wraps(builtin)
    def function(*args: typing.Any, **kwargs: typing.Any) -> typing.Any:
        return builtin(*args, **kwargs)

    function.__module__, function.__qualname__ = __name__, builtin.__name__
    return typing.cast(_Function, function)


picture = _as_function(_tessaline.picture)
movie = _as_function(_tessaline.movie)
animation = _as_function(_tessaline.animation)
number_to_text = _as_function(_tessaline.number_to_text)
text_to_number = _as_function(_tessaline.text_to_number)

# Users, help() and pickle know these by the package's name, not by the file that defines them.
for _public in (State, StepError, PlotError, FileError, Animation):
    _public.__module__ = __name__
del _public, _Function, _as_function, _check_numpy, functools, typing
