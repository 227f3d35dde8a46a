"""The engine's encrypted logs as data, and a replayed state as the usual record classes.

``read_log`` reads ``.mrs`` files (and their ``.bak`` backups) in Python itself (the
library does not take part), so a log a user sent in reads on any machine with the
package. ``read_replay`` takes what
``kestrix-replay --json`` printed and gives each record family as the row
classes a live engine's snapshots use.

>>> records = kestrix.read_log("log/20261218.mrs", key="MOLV_PYX")      # doctest: +SKIP
>>> [r.text for r in records if r.text.startswith("image|ORD")]         # doctest: +SKIP
"""

from __future__ import annotations

import dataclasses
import json
import os
import re
import struct
import warnings
from functools import lru_cache
from typing import Any, Iterable, NamedTuple

DEFAULT_KEY = "MOLV_PYX"
_SEPARATOR = b"|KAVR|"
_LENGTH_FIELD = 4
_BLOCK = 8
_MAX_CIPHER_LENGTH = 4088
_LISTED_UNREADABLE = 3  # per file, as kestrix-logcat lists them
_STAMPED = re.compile(r"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\((\d+)\), (.*)", re.DOTALL)
_CONTROL = re.compile(r"[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]")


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


@lru_cache(maxsize=1)
def _pi_words() -> tuple[int, ...]:
    """The 18 + 4 * 256 words of the fractional part of pi that start the key schedule."""
    words = 18 + 4 * 256
    bits = words * 32 + 64

    def arctan_inverse(x: int) -> int:  # arctan(1/x) scaled by 2**bits
        total = term = (1 << bits) // x
        x2, n, sign = x * x, 3, -1
        while term:
            term //= x2
            total += sign * (term // n)
            n, sign = n + 2, -sign
        return total

    pi = 16 * arctan_inverse(5) - 4 * arctan_inverse(239)
    fraction = (pi >> 64) & ((1 << (words * 32)) - 1)
    return tuple((fraction >> (32 * (words - 1 - i))) & 0xFFFFFFFF for i in range(words))


class _Blowfish:
    """Blowfish in ECB, each block two big-endian halves: what the engine's log writer uses."""

    def __init__(self, key: bytes) -> None:
        if not 1 <= len(key):
            raise ValueError("the key must be 1 to 56 bytes")
        key = key[:56]
        words = _pi_words()
        self.p = list(words[:18])
        self.s = [list(words[18 + 256 * i:18 + 256 * (i + 1)]) for i in range(4)]
        at = 0
        for i in range(18):
            data = 0
            for _ in range(4):
                data = (data << 8) | key[at]
                at = (at + 1) % len(key)
            self.p[i] ^= data
        left = right = 0
        for i in range(0, 18, 2):
            left, right = self._encrypt(left, right)
            self.p[i], self.p[i + 1] = left, right
        for box in self.s:
            for i in range(0, 256, 2):
                left, right = self._encrypt(left, right)
                box[i], box[i + 1] = left, right

    def _f(self, x: int) -> int:
        s = self.s
        return ((((s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) & 0xFFFFFFFF) ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF]) \
            & 0xFFFFFFFF

    def _encrypt(self, left: int, right: int) -> tuple[int, int]:
        p = self.p
        for i in range(0, 16, 2):
            left ^= p[i]
            right ^= self._f(left)
            right ^= p[i + 1]
            left ^= self._f(right)
        return right ^ p[17], left ^ p[16]

    def decrypt(self, data: bytes) -> bytes:
        # The rounds written out with the boxes in locals: the hot loop of read_log.
        s0, s1, s2, s3 = self.s
        rounds = [(self.p[i], self.p[i - 1]) for i in range(17, 1, -2)]
        first, second = self.p[0], self.p[1]
        words: list[int] = []
        for left, right in struct.iter_unpack(">II", data):
            for a, b in rounds:
                left ^= a
                right ^= ((((s0[left >> 24] + s1[(left >> 16) & 0xFF]) & 0xFFFFFFFF) ^ s2[(left >> 8) & 0xFF])
                          + s3[left & 0xFF]) & 0xFFFFFFFF ^ b
                left ^= ((((s0[right >> 24] + s1[(right >> 16) & 0xFF]) & 0xFFFFFFFF) ^ s2[(right >> 8) & 0xFF])
                         + s3[right & 0xFF]) & 0xFFFFFFFF
            words += (right ^ first, left ^ second)
        return struct.pack(f">{len(words)}I", *words)


def _valid_length(n: int) -> bool:
    return n != 0 and n % _BLOCK == 0 and n <= _MAX_CIPHER_LENGTH


def _whole_record_at(data: bytes, at: int) -> bool:
    if len(data) - at < _LENGTH_FIELD:
        return False
    n = int.from_bytes(data[at:at + _LENGTH_FIELD], "little")
    end = at + _LENGTH_FIELD + n
    return _valid_length(n) and data[end:end + len(_SEPARATOR)] == _SEPARATOR


def _records_of(data: bytes, cipher: _Blowfish) -> Iterable[tuple[int, bytes | None, str]]:
    """(offset, decrypted line or None, problem) for each record, reading on after damage
    from the next separator or the next place a whole record starts."""
    at = 0
    while at < len(data):
        if len(data) - at < _LENGTH_FIELD:
            yield at, None, "length field runs past the end of the file"
            return
        n = int.from_bytes(data[at:at + _LENGTH_FIELD], "little")
        end = at + _LENGTH_FIELD + n
        problem = ""
        if not _valid_length(n):
            problem = "length field is not a multiple of 8 from 8 to 4088"
        elif len(data) < end + len(_SEPARATOR):
            problem = "record runs past the end of the file"
        elif data[end:end + len(_SEPARATOR)] != _SEPARATOR:
            problem = "separator |KAVR| missing"
        if not problem:
            yield at, cipher.decrypt(data[at + _LENGTH_FIELD:end]).split(b"\0", 1)[0], ""
            at = end + len(_SEPARATOR)
            continue
        yield at, None, problem
        p = at + 1
        while p < len(data) and data[p:p + len(_SEPARATOR)] != _SEPARATOR and not _whole_record_at(data, p):
            p += 1
        if p >= len(data):
            return
        at = p + len(_SEPARATOR) if data[p:p + len(_SEPARATOR)] == _SEPARATOR else p


def read_log(paths: str | os.PathLike[str] | Iterable[str | os.PathLike[str]], key: str | bytes = DEFAULT_KEY
             ) -> list[LogRecord]:
    """The records of one or more ``.mrs`` files, in the order given (rotated backups first).

    A damaged record, and a record that is not text under the key (a wrong key, or changed
    bytes), is skipped and reported as a ``LogProblem`` warning with its file and offset, as
    kestrix-logcat reports it: the first three of a file that are not text, then one count.
    ``OSError`` when a file cannot be read.
    """
    if isinstance(paths, (str, os.PathLike)):
        paths = [paths]
    key_bytes = key.encode() if isinstance(key, str) else bytes(key)
    if not 1 <= len(key_bytes) <= 56:
        raise ValueError("the key must be 1 to 56 bytes")
    cipher = _Blowfish(key_bytes)
    records: list[LogRecord] = []
    for path in paths:
        name = os.fspath(path)
        with open(name, "rb") as file:
            data = file.read()
        unreadable = 0
        for offset, line, problem in _records_of(data, cipher):
            if problem:
                warnings.warn(LogProblem(f"{name}: damaged record at byte {offset}: {problem}"), stacklevel=2)
                continue
            text = line.decode("utf-8", "replace") if line is not None else ""
            found = _STAMPED.fullmatch(text)
            if found is None or _CONTROL.search(text):
                unreadable += 1
                if unreadable <= _LISTED_UNREADABLE:
                    warnings.warn(LogProblem(f"{name}: wrong key or damaged record at byte {offset}"), stacklevel=2)
                continue
            records.append(LogRecord(found[1], int(found[2]), found[3].rstrip("\r\n"), name, offset))
        if unreadable > _LISTED_UNREADABLE:
            warnings.warn(LogProblem(f"{name}: {unreadable - _LISTED_UNREADABLE} more records that are not text "
                                     "under the key (wrong key or damaged)"), stacklevel=2)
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
