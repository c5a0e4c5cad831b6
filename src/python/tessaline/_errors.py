"""The exceptions of the package: Python's own classes, so that they derive from the built-in
exceptions, pickle and print like any other. The extension raises them by these names."""

from ._tessaline import _stop_message

# Where a run stopped, as _stop_message takes it.
_AT_STEP, _AT_START_PLOT, _AT_PLOT_AFTER_STEP = 0, 1, 2


class StepError(ArithmeticError):
    """A floating-point error stopped a step.

    message: the program's message, "Floating point overflow", "Floating point
        division by zero" or "Invalid floating point operation".
    step: the number that the failed step would have had, the state's step_count
        + 1; the state is left as it was before that step.
    """

    def __init__(self, message: str, step: int) -> None:
        """The error of step number `step`, with the program's message."""
        super().__init__(message, step)
        self.message = message
        self.step = step

    def __str__(self) -> str:
        return _stop_message(_AT_STEP, self.step, self.message)


class PlotError(StepError):
    """The plot of the field failed, in picture, with no step failing.

    message: the program's message, "Invalid floating point operation" for a
        position beyond the range of the plot.
    step: the step count of the state whose plot failed.
    start: True when it failed on the start, before the first step.
    Its text is tessaline-run --png's: "error in the plot at step N: ..." for the
    start, "error in the plot after step N: ..." after a step.
    """

    def __init__(self, message: str, step: int, start: bool = False) -> None:
        """The error of the plot of the state at step `step`, with the program's message."""
        super().__init__(message, step)
        self.start = start

    def __reduce__(self) -> tuple[type["PlotError"], tuple[str, int, bool]]:
        return type(self), (self.message, self.step, self.start)

    def __str__(self) -> str:
        return _stop_message(_AT_START_PLOT if self.start else _AT_PLOT_AFTER_STEP, self.step,
                             self.message)


class FileError(OSError):
    """A taon file could not be read or written.

    Its text says what happened, as tessaline-run says it: "x.tess is a folder",
    "x.tess is not a file" (a FIFO, a device, a socket), "x.tess is a loop of
    symbolic links", "x.tess has no reader" (a FIFO that nothing reads),
    "x.tess: File not found", "x.tess: Disk full" ...
    message: the program's message, the window's: "File not found", "Read
        beyond end of file", "File access denied" (also for a folder or a file
        of another kind than a regular one), "Disk full", "I/O error 40" ...
    filename: the path.
    """

    def __init__(self, message: str, filename: str, text: str | None = None) -> None:
        """The error of the file at `filename`, with the program's message and the text
        that says what happened, "FILENAME: MESSAGE" unless given."""
        # One argument: OSError would take two as an error number and its text.
        super().__init__(f"{filename}: {message}" if text is None else text)
        self.message = message
        self.filename = filename

    def __reduce__(self) -> tuple[type["FileError"], tuple[str, str, str]]:
        return type(self), (self.message, self.filename, str(self))

    def __str__(self) -> str:
        return str(self.args[0])
