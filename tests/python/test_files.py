"""Taon files from Python on every kind of path: what save writes there and beside it (the
sidecar NAME.provenance.json, for every file but a stream), what open refuses.

Each save and open runs in a python of its own in the folder of the path, so that one that
hangs fails its test after a timeout instead of stopping the run, and so that the cases of a
read-only folder run as the user nobody when the tests run as root, whom permissions do not
stop.
"""

import hashlib
import json
import os
import pickle
import pwd
import signal
import socket
import stat
import subprocess
import sys
import time
from pathlib import Path

import pytest

import tessaline

# Generous: a save or an open takes milliseconds, a python with numpy a fraction of a second.
CHILD_SECONDS = 10
NEW_FILE_MODE = 0o644  # 0666 less the child's umask 022

CHILD = r"""
import json, sys
try:
    import tessaline
except ImportError as error:
    print(error, file=sys.stderr)
    sys.exit(77)
call, name = sys.argv[1:]
try:
    if call == "save":
        tessaline.State.preset("Rocket").save(name)
    else:
        tessaline.State.open(name)
except tessaline.FileError as error:
    print(json.dumps([str(error), error.filename, isinstance(error, OSError)]))
else:
    print("null")
"""


def in_child(call: str, folder: Path, name: str, as_nobody: bool = False):
    """save or open of `name` in `folder`, in a python of its own: what its FileError says, or
    None when it succeeded."""
    nobody = None
    if as_nobody:
        try:
            nobody = pwd.getpwnam("nobody")
        except KeyError:
            pytest.skip("running as root, and there is no user nobody")
    result = subprocess.run(
        [sys.executable, "-c", CHILD, call, name],
        cwd=folder,
        user=nobody and nobody.pw_uid,
        group=nobody and nobody.pw_gid,
        extra_groups=[] if nobody else None,
        umask=0o022,
        capture_output=True,
        text=True,
        timeout=CHILD_SECONDS,
        check=False,
    )
    if result.returncode == 77 and as_nobody:
        pytest.skip(f"running as root, and the user nobody cannot import the module: {result.stderr}")
    assert result.returncode == 0, result.stderr
    outcome = json.loads(result.stdout)
    if outcome is None:
        return None
    text, filename, is_os_error = outcome
    # The error names the file it is of: the record's, or its sidecar's.
    assert filename in (name, name + ".provenance.json") and is_os_error, outcome
    assert text.startswith(filename), outcome
    return text


def listing(folder: Path) -> dict:
    """Every entry under the folder, links not followed: its kind, permission bits and its
    content, link or device number."""
    entries = {}
    for entry in os.scandir(folder):
        path = Path(entry.path)
        status = path.lstat()
        info = {"kind": stat.S_IFMT(status.st_mode), "mode": stat.S_IMODE(status.st_mode)}
        if stat.S_ISLNK(status.st_mode):
            info["link"] = os.readlink(path)
        elif stat.S_ISREG(status.st_mode):
            info["content"] = path.read_bytes()
        elif stat.S_ISCHR(status.st_mode):
            info["device"] = status.st_rdev
        entries[entry.name] = info
        if stat.S_ISDIR(status.st_mode):
            entries.update({f"{entry.name}/{k}": v for k, v in listing(path).items()})
    return entries


@pytest.fixture
def record(tmp_path: Path) -> bytes:
    """What the child's save writes, saved here."""
    tessaline.State.preset("Rocket").save(tmp_path / "record.tess")
    return (tmp_path / "record.tess").read_bytes()


@pytest.fixture
def folder(tmp_path: Path):
    """The folder the child works in; left writable, whatever a case made of it."""
    here = tmp_path / "here"
    here.mkdir()
    yield here
    here.chmod(0o755)


# What stands at the path before, made in the folder. One that returns a descriptor has made
# a FIFO that the test reads.
def nothing(folder):
    pass


def old_file(mode):
    def make(folder):
        (folder / "x.tess").write_bytes(b"old content")
        (folder / "x.tess").chmod(mode)
    return make


def old_file_and_sidecar(mode):
    def make(folder):
        old_file(mode)(folder)
        (folder / SIDECAR).write_bytes(b"old sidecar")
        (folder / SIDECAR).chmod(mode)
    return make


def link_to_file(folder):
    (folder / "file.tess").write_bytes(b"old content")
    (folder / "x.tess").symlink_to("file.tess")


def dangling_link(folder):
    (folder / "x.tess").symlink_to("made.tess")


def link_loop(folder):
    (folder / "x.tess").symlink_to("y.tess")
    (folder / "y.tess").symlink_to("x.tess")


def device(major, minor):
    def make(folder):
        try:
            os.mknod(folder / "x.tess", stat.S_IFCHR | 0o666, os.makedev(major, minor))
        except PermissionError:
            pytest.skip("mknod is refused: making a character device needs root")
    return make


def fifo(folder):
    os.mkfifo(folder / "x.tess")


def fifo_read(folder):
    fifo(folder)
    return os.open(folder / "x.tess", os.O_RDONLY | os.O_NONBLOCK)


def link_to_fifo(folder):
    os.mkfifo(folder / "fifo")
    (folder / "x.tess").symlink_to("fifo")


def subfolder(folder):
    (folder / "x.tess").mkdir()


def unix_socket(folder):
    with socket.socket(socket.AF_UNIX) as bound:
        bound.bind(str(folder / "x.tess"))


def file_named(name, content):
    def make(folder):
        (folder / name).write_bytes(content)
    return make


def read_all(fd: int) -> bytes:
    """What a FIFO's reader got, once its writer has gone."""
    data = b""
    while chunk := os.read(fd, 4096):
        data += chunk
    os.close(fd)
    return data


SIDECAR = "x.tess.provenance.json"


def sha256(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


def check_sidecar(path: Path, name: str, record: bytes) -> None:
    """The sidecar of a save of the Rocket's preset: the output it names and its hashes, by
    hashlib, and the start a replay needs."""
    sidecar = json.loads(path.read_bytes())
    assert sidecar["output"] == {"kind": "tess", "file": name, "sha256": sha256(record)}
    assert sidecar["final_sha256"] == sha256(record)
    assert (sidecar["format"], sidecar["format_version"], sidecar["program"]) == (
        "tessaline-provenance", 1, "tessaline-python")
    assert sidecar["call"] == f"tessaline.State.preset('Rocket').save({name!r})"
    assert (sidecar["steps"], sidecar["structure"]) == (0, "Rocket")
    assert bytes.fromhex(sidecar["start_record"]) == record


# id, what stands at the path, the path, what FileError says (None: saved), the file written
# (None: none), its mode (None: the mode it had), whether the folder is read-only, whether
# the sidecar x.tess.provenance.json is written.
SAVE_CASES = [
    ("regular file", old_file(0o640), "x.tess", None, "x.tess", None, False, True),
    ("missing file", nothing, "x.tess", None, "x.tess", NEW_FILE_MODE, False, True),
    ("symlink to a file", link_to_file, "x.tess", None, "file.tess", None, False, True),
    ("dangling symlink", dangling_link, "x.tess", None, "made.tess", NEW_FILE_MODE, False, True),
    ("device like /dev/null", device(1, 3), "x.tess", None, None, None, False, False),
    ("device like /dev/full", device(1, 7), "x.tess", "x.tess: Disk full", None, None, False, False),
    ("FIFO with a reader", fifo_read, "x.tess", None, None, None, False, False),
    ("FIFO with no reader", fifo, "x.tess", "x.tess has no reader", None, None, False, False),
    ("folder", subfolder, "x.tess", "x.tess is a folder", None, None, False, False),
    ("name of a folder", nothing, "x.tess/", "x.tess/ is a folder", None, None, False, False),
    ("symlink loop", link_loop, "x.tess", "x.tess is a loop of symbolic links", None, None, False,
     False),
    ("socket", unix_socket, "x.tess", "x.tess is not a file", None, None, False, False),
    ("name under a file", file_named("file.tess", b"old"), "file.tess/x.tess",
     "file.tess/x.tess: a name on its way is not a folder", None, None, False, False),
    ("missing folder", nothing, "none/x.tess", "none/x.tess: File not found", None, None, False,
     False),
    ("writable file and sidecar in a read-only folder", old_file_and_sidecar(0o666), "x.tess", None,
     "x.tess", None, True, True),
    # The sidecar is opened before the record is written: nothing is written.
    ("writable file without its sidecar in a read-only folder", old_file(0o666), "x.tess",
     "x.tess.provenance.json: File access denied", None, None, True, False),
    ("read-only file in a read-only folder", old_file(0o444), "x.tess", "x.tess: File access denied",
     None, None, True, False),
]


@pytest.mark.parametrize("made, name, failure, written, mode, locked, sidecar",
                         [c[1:] for c in SAVE_CASES], ids=[c[0] for c in SAVE_CASES])
def test_save_writes_what_the_path_takes_and_changes_nothing_else(folder, record, made, name, failure,
                                                                  written, mode, locked, sidecar):
    reader = made(folder)
    if locked:
        folder.chmod(0o555)
    before = listing(folder)
    assert in_child("save", folder, name, as_nobody=locked and os.geteuid() == 0) == failure
    if reader is not None:
        assert read_all(reader) == record
    expected = dict(before)
    if written is not None:
        kept = before.get(written, {}).get("mode")
        expected[written] = {"kind": stat.S_IFREG, "mode": kept if mode is None else mode, "content": record}
    if sidecar:
        check_sidecar(folder / SIDECAR, name, record)
        kept = before.get(SIDECAR, {}).get("mode", NEW_FILE_MODE)
        expected[SIDECAR] = {"kind": stat.S_IFREG, "mode": kept, "content": (folder / SIDECAR).read_bytes()}
    assert listing(folder) == expected


# id, what stands at the path, the path, what FileError says.
OPEN_CASES = [
    ("FIFO with no writer", fifo, "x.tess", "x.tess is not a file"),
    ("symlink to a FIFO", link_to_fifo, "x.tess", "x.tess is not a file"),
    ("folder", subfolder, "x.tess", "x.tess is a folder"),
    ("symlink loop", link_loop, "x.tess", "x.tess is a loop of symbolic links"),
    ("device like /dev/null", device(1, 3), "x.tess", "x.tess is not a file"),
    ("device like /dev/zero", device(1, 5), "x.tess", "x.tess is not a file"),
    ("missing file", nothing, "x.tess", "x.tess: File not found"),
    ("575 bytes", file_named("x.tess", bytes(575)), "x.tess", "x.tess: Read beyond end of file"),
    ("name under a file", file_named("file.tess", bytes(576)), "file.tess/x.tess",
     "file.tess/x.tess: a name on its way is not a folder"),
]


@pytest.mark.parametrize("made, name, failure", [c[1:] for c in OPEN_CASES], ids=[c[0] for c in OPEN_CASES])
def test_open_refuses_at_once_by_name(folder, made, name, failure):
    made(folder)
    before = listing(folder)
    assert in_child("open", folder, name) == failure
    assert listing(folder) == before


@pytest.mark.parametrize(
    "made, message, text",
    [
        (nothing, "File not found", "{}: File not found"),
        (subfolder, "File access denied", "{} is a folder"),
        (link_loop, "I/O error 40", "{} is a loop of symbolic links"),
    ],
    ids=["missing", "folder", "symlink loop"],
)
def test_file_error_keeps_the_programs_message_and_pickles(folder, made, message, text):
    made(folder)
    path = folder / "x.tess"
    with pytest.raises(tessaline.FileError) as caught:
        tessaline.State.open(path)
    error = caught.value
    assert isinstance(error, OSError)
    assert (error.message, error.filename, str(error)) == (message, str(path), text.format(path))
    copied = pickle.loads(pickle.dumps(error))
    assert (copied.message, copied.filename, str(copied)) == (message, str(path), text.format(path))


def test_a_name_that_is_not_utf8_is_saved_and_named_as_python_spells_it(folder):
    name = folder / os.fsdecode(b"\xff.tess")
    state = tessaline.State.preset("Rocket")
    state.save(name)
    assert sorted(os.listdir(os.fsencode(folder))) == [b"\xff.tess", b"\xff.tess.provenance.json"]
    # The byte that is not UTF-8 comes back from the sidecar's JSON as Python spells it.
    sidecar = json.loads((folder / os.fsdecode(b"\xff.tess.provenance.json")).read_text())
    assert os.fsencode(sidecar["output"]["file"]) == os.fsencode(name)
    missing = folder / os.fsdecode(b"\xfe.tess")
    with pytest.raises(tessaline.FileError) as caught:
        tessaline.State.open(missing)
    assert (caught.value.filename, str(caught.value)) == (str(missing), f"{missing}: File not found")


SAVING_LOOP = r"""
import tessaline
state = tessaline.State.preset("Rocket")
while True:
    state.step(1)
    state.save("x.tess")
"""


def test_ctrl_c_during_saves_leaves_the_last_whole_file_and_no_other(folder, record):
    saver = subprocess.Popen([sys.executable, "-c", SAVING_LOOP], cwd=folder, stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + CHILD_SECONDS
        while not (folder / "x.tess").exists() and time.monotonic() < deadline:
            time.sleep(0.01)
        # Some saves more, so that the signal may come during one.
        time.sleep(0.2)
        saver.send_signal(signal.SIGINT)
        _, errors = saver.communicate(timeout=CHILD_SECONDS)
    finally:
        saver.kill()
    assert "KeyboardInterrupt" in errors
    assert sorted(os.listdir(folder)) == ["x.tess", SIDECAR]
    # Whole: it opens, and holds a record's bytes and no more; its sidecar is the one of it.
    tessaline.State.open(folder / "x.tess")
    saved = (folder / "x.tess").read_bytes()
    assert len(saved) == len(record)
    assert json.loads((folder / SIDECAR).read_bytes())["output"]["sha256"] == sha256(saved)
