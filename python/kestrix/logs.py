"""The engine's encrypted logs as data, and a replayed state as the usual record classes.

``read_log`` reads ``.mrs`` files (and their ``.bak`` backups) through
``kestrix-logcat --json``, the program installed with the library, so a log a
user sent in reads wherever the package and its programs are installed.
``read_replay`` takes what ``kestrix-replay --json`` printed and gives each
record family as the row classes a live engine's snapshots use.

>>> records = kestrix.read_log("log/20261218.mrs", key="MOLV_PYX")      # doctest: +SKIP
>>> [r.text for r in records if r.text.startswith("image|ORD")]         # doctest: +SKIP
"""

from __future__ import annotations

import dataclasses
import json
import os
import subprocess
import tempfile
import warnings
from typing import Any, Iterable, NamedTuple

from kestrix import _programs
from kestrix.outcome import BadValueError

DEFAULT_KEY = "MOLV_PYX"
_LOGCAT = "kestrix-logcat"
_SAID = _LOGCAT + ": "  # how the program starts each line it writes to standard error
_USAGE_FAILED = 2  # its exit status for a usage error or a file it cannot read


class LogRecord(NamedTuple):
    """One line of a log: its stamp (local time, whole seconds), the writer's millisecond
    tick, the text as logged (its trailing CR LF left off), and where it was read."""

    stamp: str
    tick: int
    text: str
    file: str
    offset: int


class LogProblem(UserWarning):
    """A record that was skipped: damaged, or not text under the key (a wrong key)."""


def _key_bytes(key: str | bytes) -> bytes:
    raw = key.encode() if isinstance(key, str) else bytes(key)
    if not 1 <= len(raw) <= 56:
        raise BadValueError("the key must be 1 to 56 bytes")
    if b"\n" in raw:
        # kestrix-logcat reads the first line of its key file; only its command line could carry this key
        raise BadValueError("a key holding a line break cannot be passed to kestrix-logcat: read the log with "
                            "kestrix-logcat --key")
    return raw


def _run_logcat(names: list[str], key: bytes) -> subprocess.CompletedProcess[bytes]:
    """kestrix-logcat --json on the files, the key in a file only this user can read, removed afterwards."""
    program = _programs.find_program(_LOGCAT, "KESTRIX_LOGCAT")
    handle, key_file = tempfile.mkstemp(prefix="kestrix-key-")
    try:
        with os.fdopen(handle, "wb") as file:
            # The program drops one CR before the line's end: a key that ends in CR keeps it.
            file.write(key + b"\r\n")
        return subprocess.run([program, "--json", "--key-file", key_file, "--", *names], stdin=subprocess.DEVNULL,
                              capture_output=True)
    finally:
        os.unlink(key_file)


def read_log(paths: str | os.PathLike[str] | Iterable[str | os.PathLike[str]], key: str | bytes = DEFAULT_KEY
             ) -> list[LogRecord]:
    """The records of one or more ``.mrs`` files, in the order given (rotated backups first),
    as ``kestrix-logcat --json`` reads them (looked for in ``KESTRIX_LOGCAT``, then beside the
    installed library, then on the PATH).

    A damaged record, and a record that is not text under the key (a wrong key, or changed
    bytes), is skipped and reported as a ``LogProblem`` warning with its file and offset, as
    kestrix-logcat reports it: the first three of a file that are not text, then one count.
    ``OSError`` when a file cannot be read or the program not run; ``BadValueError`` for a key
    that is not 1 to 56 bytes or holds a line break.
    """
    if isinstance(paths, (str, os.PathLike)):
        paths = [paths]
    names = [os.fspath(path) for path in paths]
    raw_key = _key_bytes(key)
    for name in names:  # the error open() gives (FileNotFoundError, PermissionError, ...), before the program runs
        with open(name, "rb"):
            pass
    if not names:
        return []
    run = _run_logcat(names, raw_key)
    said = [line.removeprefix(_SAID) for line in run.stderr.decode("utf-8", "replace").splitlines()
            if line.startswith(_SAID)]
    if run.returncode not in (0, 1):
        failure = "; ".join(said) if run.returncode == _USAGE_FAILED and said else \
            f"it ended with status {run.returncode}: {run.stderr.decode('utf-8', 'replace').strip()}"
        raise OSError(f"{_LOGCAT} could not read the logs: {failure}")
    for problem in said:
        warnings.warn(LogProblem(problem), stacklevel=2)
    records = []
    for line in run.stdout.decode("utf-8", "replace").split("\n"):
        if line:
            printed = json.loads(line)
            records.append(LogRecord(printed["stamp"], printed["tick"], printed["text"], printed["file"],
                                     printed["offset"]))
    return records


@dataclasses.dataclass(frozen=True)
class ReplayedState:
    """What ``kestrix-replay --json`` printed: ``replay`` (files, counts, the time reached,
    the sessions), ``data_id``, and each record family's ``rows`` as its record class and
    ``counters`` (the family's change counter)."""

    replay: dict[str, Any]
    data_id: int
    rows: dict[Any, list[Any]]
    counters: dict[Any, int]


def read_replay(output: str) -> ReplayedState:
    """The state a ``kestrix-replay --json`` run printed, its rows as the usual record classes."""
    from kestrix.records import RECORD_CLASSES, Family, make_row  # needs the library's column list

    printed = json.loads(output)
    rows: dict[Any, list[Any]] = {}
    counters: dict[Any, int] = {}
    for entry in printed["families"].values():
        family = Family(entry["family"])
        rows[family] = [make_row(RECORD_CLASSES[family], values) for values in entry["rows"]]
        counters[family] = int(entry["counter"])
    return ReplayedState(printed["replay"], int(printed["data_id"]), rows, counters)
