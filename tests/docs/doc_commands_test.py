#!/usr/bin/env python3
"""Runs the marked examples of a Markdown page, in its order, against one build.

Usage: doc_commands_test.py PAGE.md --build DIR --source DIR --python PYTHON [--setup CMD]...

Marks, each an HTML comment alone on the line before a code block (a Markdown viewer shows
none of them):
  <!-- runnable -->        the block is run: with PYTHON when it is fenced as python, otherwise
                           with bash -euo pipefail; it must end with status 0
  <!-- output -->          the block is what the runnable block before it prints, exactly
  <!-- listing: FILE -->   the block is a part of FILE (relative to the sources), as it stands

The blocks run one after another in one scratch folder, which holds `build` (the build given),
`examples` and `scripts` (the sources'), so that the commands run as they would in a clone;
tessaline, tessaline-run, tessaline-sweep and python3 are those of the build (python3 is
PYTHON) on the PATH, PYTHONPATH holds the build's Python module, and every /tmp/ of a block
names a folder of the scratch instead. Each --setup command (make, make run, ...) is not run
but must be a line of a code block of the page, the commands in the order given.
"""

import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

MARK = re.compile(r"^<!--\s*(runnable|output|listing:\s*(\S+))\s*-->\s*$")
FENCE = re.compile(r"^(```+|~~~+)\s*([\w+-]*)")
BLOCK_SECONDS = 240


@dataclass
class Block:
    line: int  # of its first line of code, counted from 1
    language: str
    text: str
    mark: str = ""  # runnable, output, listing or empty
    listing: str = ""


def read_blocks(page):
    """The code blocks of the page, fenced and indented, with the mark before each."""
    lines = page.read_text(encoding="utf-8").splitlines()
    blocks = []
    mark = None  # (kind, file, line of the mark)
    index = 0
    previous_blank = True
    while index < len(lines):
        line = lines[index]
        found = MARK.match(line.strip())
        fence = FENCE.match(line)
        if found:
            if mark:
                sys.exit(f"{page}:{mark[2]}: a mark with no code block after it")
            kind = "listing" if found.group(1).startswith("listing") else found.group(1)
            mark = (kind, found.group(2) or "", index + 1)
            previous_blank = False
            index += 1
            continue
        if fence:
            start = end = index + 1
            while end < len(lines) and not lines[end].startswith(fence.group(1)):
                end += 1
            block = Block(start + 1, fence.group(2), "".join(f"{l}\n" for l in lines[start:end]))
            index = end + 1
            previous_blank = False
        elif previous_blank and line.startswith("    ") and line.strip():
            start = end = index
            while end < len(lines) and (lines[end].startswith("    ") or not lines[end].strip()):
                end += 1
            body = [code[4:] for code in lines[start:end]]
            while not body[-1].strip():
                body.pop()
            block = Block(start + 1, "", "".join(f"{l}\n" for l in body))
            index = end
            previous_blank = not lines[end - 1].strip()
        else:
            if line.strip() and mark:
                sys.exit(f"{page}:{mark[2]}: the mark {mark[0]} is not followed by a code block")
            previous_blank = not line.strip()
            index += 1
            continue
        if mark:
            block.mark, block.listing = mark[0], mark[1]
            mark = None
        blocks.append(block)
    if mark:
        sys.exit(f"{page}:{mark[2]}: a mark with no code block after it")
    return blocks


def check_setup(page, blocks, commands):
    """Each set-up command is a line of a code block, in the order given."""
    lines = [line.strip() for block in blocks for line in block.text.splitlines()]
    places = []
    for command in commands:
        if command not in lines:
            return [f"{page}: the set-up command `{command}` is not a line of its code blocks"]
        places.append(lines.index(command))
    if places != sorted(places):
        return [f"{page}: the set-up commands are not in the order {commands}"]
    return []


def lay_out_scratch(scratch, build, source, python):
    work = scratch / "work"
    bin_dir = scratch / "bin"
    for folder in (work, bin_dir, scratch / "tmp", scratch / "matplotlib"):
        folder.mkdir()
    (work / "build").symlink_to(build)
    for name in ("examples", "scripts"):
        (work / name).symlink_to(source / name)
    programs = {
        "tessaline": build / "src/ui/tessaline",
        "tessaline-run": build / "src/run/tessaline-run",
        "tessaline-sweep": build / "src/sweep/tessaline-sweep",
        "python3": Path(python),
    }
    for name, target in programs.items():
        if target.exists():
            (bin_dir / name).symlink_to(target)
    environment = dict(os.environ)
    environment.update(
        PATH=f"{bin_dir}:{environment.get('PATH', '/usr/bin:/bin')}",
        PYTHONPATH=str(build / "src/python"),
        LC_ALL="C.UTF-8",
        MPLBACKEND="Agg",
        MPLCONFIGDIR=str(scratch / "matplotlib"),
        PYTHONDONTWRITEBYTECODE="1",
    )
    return work, environment


def run_block(block, scratch, work, environment, python):
    text = block.text.replace("/tmp/", f"{scratch}/tmp/")
    if block.language == "python":
        script = scratch / f"block-{block.line}.py"
        script.write_text(text, encoding="utf-8")
        command = [python, str(script)]
    else:
        command = ["bash", "-euo", "pipefail", "-c", text]
    try:
        return subprocess.run(command, cwd=work, env=environment, capture_output=True, text=True,
                              timeout=BLOCK_SECONDS, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(command, -1, "", f"still running after {BLOCK_SECONDS} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page", type=Path)
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--python", required=True)
    parser.add_argument("--setup", action="append", default=[])
    arguments = parser.parse_args()
    page = arguments.page.resolve()
    blocks = read_blocks(page)
    failures = check_setup(page, blocks, arguments.setup)
    runnable = [block for block in blocks if block.mark == "runnable"]
    if not runnable:
        failures.append(f"{page}: no block is marked runnable")

    scratch = Path(tempfile.mkdtemp(prefix="doc-commands-"))
    try:
        work, environment = lay_out_scratch(scratch, arguments.build.resolve(),
                                            arguments.source.resolve(), arguments.python)
        passed = 0
        last = None  # the last runnable block and what it printed
        for block in blocks:
            where = f"{page.name}:{block.line}"
            if block.mark == "runnable":
                result = run_block(block, scratch, work, environment, arguments.python)
                last = (block, result.stdout)
                if result.returncode != 0:
                    failures.append(f"{where}: the block ended with status {result.returncode}\n"
                                    f"{block.text}--- its output:\n{result.stdout}{result.stderr}")
                    last = None
                    continue
                print(f"ran {where}")
            elif block.mark == "output":
                if last is None:
                    failures.append(f"{where}: an output block with no successful run before it")
                    continue
                if last[1] != block.text:
                    diff = "".join(difflib.unified_diff(block.text.splitlines(True),
                                                        last[1].splitlines(True),
                                                        "as the page says", "as the run printed"))
                    failures.append(f"{where}: the block at line {last[0].line} printed another "
                                    f"text\n{diff}")
                    continue
                print(f"checked the output at {where}")
            elif block.mark == "listing":
                listed = (arguments.source / block.listing).read_text(encoding="utf-8")
                if block.text not in listed:
                    failures.append(f"{where}: the block is not a part of {block.listing} as it "
                                    "stands")
                    continue
                print(f"checked {where} against {block.listing}")
            else:
                continue
            passed += 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    for failure in failures:
        print(f"FAILED {failure}", file=sys.stderr)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
