"""The extension under the package tessaline: the types of the names it defines.

The package gives all but _stop_message under its own name; the exceptions are its own
classes, in _errors.py."""

import os
from typing import Any, Literal, SupportsFloat, SupportsIndex, TypeAlias, Union, final

import numpy as np
import numpy.typing as npt

_StructureName: TypeAlias = Literal[
    "TableOfData",
    "Rocket",
    "ReversibleRotor",
    "DispersibleRotor",
    "Sling1",
    "Sling2",
    "BaronM",
    "BaronMandHorse",
    "ElementarySwifter",
    "NoSwifter",
]
_PresetName: TypeAlias = Literal[
    "Rocket",
    "ReversibleRotor",
    "DispersibleRotor",
    "Sling1",
    "Sling2",
    "BaronM",
    "BaronMandHorse",
    "ElementarySwifter",
    "NoSwifter",
]
_FormName: TypeAlias = Literal["E", "PE", "PES", "PESE"]
_BrakeLevel: TypeAlias = Literal[1, 2, 3, 4, 5]
_ScaleButton: TypeAlias = Literal[1, 2, 3, 4, 5, 6]
_Number: TypeAlias = Union[SupportsFloat, SupportsIndex, np.longdouble]
_Path: TypeAlias = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
_Row: TypeAlias = npt.NDArray[np.longdouble]

STRUCTURES: tuple[_StructureName, ...]
PRESETS: tuple[_PresetName, ...]
FORMS: tuple[_FormName, ...]

@final
class State:
    """One experiment: the seven taons, the time step and the step count."""

    def __new__(cls) -> State: ...
    def __init__(self) -> None: ...
    @staticmethod
    def startup() -> State: ...
    @staticmethod
    def preset(name: _PresetName) -> State: ...
    @staticmethod
    def open(path: _Path, structure: _StructureName = "TableOfData") -> State: ...
    def save(self, path: _Path) -> None: ...
    def _repr_png_(self) -> bytes: ...
    def copy(self) -> State: ...
    def __copy__(self) -> State: ...
    def __deepcopy__(self, memo: Any) -> State: ...
    @property
    def a(self) -> _Row: ...
    @a.setter
    def a(self, value: npt.ArrayLike) -> None: ...
    @property
    def b(self) -> _Row: ...
    @b.setter
    def b(self, value: npt.ArrayLike) -> None: ...
    @property
    def c(self) -> _Row: ...
    @c.setter
    def c(self, value: npt.ArrayLike) -> None: ...
    @property
    def d(self) -> _Row: ...
    @d.setter
    def d(self, value: npt.ArrayLike) -> None: ...
    @property
    def x(self) -> _Row: ...
    @x.setter
    def x(self, value: npt.ArrayLike) -> None: ...
    @property
    def y(self) -> _Row: ...
    @y.setter
    def y(self, value: npt.ArrayLike) -> None: ...
    @property
    def speed_x(self) -> _Row: ...
    @speed_x.setter
    def speed_x(self, value: npt.ArrayLike) -> None: ...
    @property
    def speed_y(self) -> _Row: ...
    @speed_y.setter
    def speed_y(self, value: npt.ArrayLike) -> None: ...
    @property
    def different(self) -> np.longdouble: ...
    @different.setter
    def different(self, value: _Number) -> None: ...
    @property
    def step_count(self) -> int: ...
    @step_count.setter
    def step_count(self, value: int) -> None: ...
    @property
    def structure(self) -> _StructureName: ...
    @structure.setter
    def structure(self, value: _StructureName) -> None: ...
    @property
    def form(self) -> _FormName: ...
    @form.setter
    def form(self, value: _FormName) -> None: ...
    @property
    def brake(self) -> _BrakeLevel: ...
    @brake.setter
    def brake(self, value: _BrakeLevel) -> None: ...
    def step(
        self,
        n: int = 1,
        *,
        structure: _StructureName | None = None,
        form: _FormName | None = None,
        brake: _BrakeLevel | None = None,
    ) -> None: ...
    def run(
        self,
        steps: int,
        every: int = 1,
        *,
        structure: _StructureName | None = None,
        form: _FormName | None = None,
        brake: _BrakeLevel | None = None,
    ) -> npt.NDArray[np.void]: ...

def picture(
    state: State,
    steps: int,
    *,
    scale: _ScaleButton = 1,
    structure: _StructureName | None = None,
    form: _FormName | None = None,
    brake: _BrakeLevel | None = None,
) -> npt.NDArray[np.uint8]: ...
def movie(
    state: State,
    steps: int,
    path: _Path,
    *,
    frames: int = 100,
    scale: _ScaleButton = 1,
    structure: _StructureName | None = None,
    form: _FormName | None = None,
    brake: _BrakeLevel | None = None,
) -> None: ...
@final
class Animation:
    """The field of a run as an animated GIF, which a notebook plays."""

    @property
    def gif(self) -> bytes: ...
    @property
    def frames(self) -> int: ...
    def _repr_html_(self) -> str: ...

def animation(
    state: State,
    steps: int,
    *,
    frames: int = 100,
    scale: _ScaleButton = 1,
    structure: _StructureName | None = None,
    form: _FormName | None = None,
    brake: _BrakeLevel | None = None,
) -> Animation: ...
def number_to_text(value: _Number, separator: Literal[".", ","] = ".") -> str: ...
def text_to_number(text: str, separator: Literal[".", ","] = ".") -> np.longdouble: ...

# The text of a stopped run, as tessaline-run prints it: place 0 a step, 1 the plot of the
# start, 2 a plot after a step.
def _stop_message(place: int, step: int, message: str) -> str: ...
