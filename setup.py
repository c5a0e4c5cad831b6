"""Builds the Python module tessaline with the project's own CMake build, for pip and
python3 -m build (pyproject.toml names this file's setuptools as the backend).

The extension is built by CMake for the python that runs this file, installed with the
module's own install rules (stripped, as in the Debian package) into a staging folder, and
the package folder tessaline/ that they lay out there is what goes into the wheel: the code,
the stubs, py.typed and the extension _tessaline.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build import build
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent
# The staging site folder, relative to the staging prefix.
SITE = "site"


def project_version() -> str:
    """The version that the project's CMakeLists.txt gives, so that it is said once."""
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(Tessaline VERSION ([0-9.]+)", text)
    if not match:
        raise RuntimeError("no project(Tessaline VERSION ...) in CMakeLists.txt")
    return match[1]


class BuildOutsideTheCMakeFolder(build):
    """setuptools' build, in build-python/: its default, build/, is the CMake build folder
    that the README's commands make."""

    def initialize_options(self) -> None:
        super().initialize_options()
        self.build_base = "build-python"


class BuildWithCMake(build_ext):
    """Builds the extension with CMake instead of compiling it from a list of sources."""

    def build_extension(self, ext: Extension) -> None:
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        staging = build_dir / "staging"
        # Only the core and the module: no window (no Qt needed), no tests, no sweep.
        self.run_command_line(["cmake", "-S", str(SOURCE), "-B", str(build_dir),
                               "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                               "-DTESSALINE_WINDOW=OFF", "-DTESSALINE_SWEEP=OFF",
                               "-DTESSALINE_TESTS=OFF", "-DTESSALINE_PYTHON=ON",
                               f"-DPython3_EXECUTABLE={sys.executable}",
                               f"-DTESSALINE_PYTHON_SITE={SITE}"])
        parallel = []
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            parallel = ["--parallel", str(self.parallel or len(os.sched_getaffinity(0)))]
        self.run_command_line(["cmake", "--build", str(build_dir), "--target",
                               "tessaline_python", *parallel])
        shutil.rmtree(staging, ignore_errors=True)
        self.run_command_line(["cmake", "--install", str(build_dir), "--component", "python",
                               "--prefix", str(staging), "--strip"])

        # The folder of the extension's full name, tessaline/, is the package folder.
        package = pathlib.Path(self.get_ext_fullpath(ext.name)).parent
        package.mkdir(parents=True, exist_ok=True)
        shutil.copytree(staging / SITE / "tessaline", package, dirs_exist_ok=True)
        if not pathlib.Path(self.get_ext_fullpath(ext.name)).exists():
            raise RuntimeError(f"CMake installed no {self.get_ext_filename(ext.name)} "
                               f"for {sys.executable}")

    def run_command_line(self, command: list) -> None:
        print(" ".join(command), flush=True)
        subprocess.run(command, check=True)


setup(
    version=project_version(),
    # The package's Python files come with the extension, from CMake's install.
    packages=[],
    ext_modules=[Extension("tessaline._tessaline", sources=[])],
    cmdclass={"build": BuildOutsideTheCMakeFolder, "build_ext": BuildWithCMake},
    zip_safe=False,
)
