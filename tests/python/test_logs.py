"""Logs as data: read_log against the engine's own encrypted log (and kestrix-logcat's
reading of it), damage and a wrong key skipped with a warning, and a replay's state as
the record classes of a live engine's snapshots."""

from __future__ import annotations

import json
import os
import subprocess
import tempfile
from pathlib import Path

import pytest

import kestrix
from kestrix import Family, LogProblem, OrderStatus, Side, read_log, read_replay
from kestrix.sim import Simulator

from conftest import limit_buy

PASSWORD = "demo"


def _tool(name: str) -> str:
    folder = os.environ.get("KESTRIX_BUILD_DIR")
    program = Path(folder or ".") / "tools" / name.removeprefix("kestrix-") / name
    if not program.exists():
        pytest.skip(f"{name} is not built here")
    return str(program)


@pytest.fixture
def traded(tmp_path: Path, sim: Simulator) -> tuple[Path, dict[Family, list[object]]]:
    """A log folder of its own holding a session with one order, and the book the engine had."""
    kestrix.set_log_folder(str(tmp_path))
    try:
        with kestrix.Engine() as engine:
            engine.login("demo", PASSWORD, **sim.servers).check()
            engine.call(limit_buy(price="4470.00")).check()
            book = {family: engine.snapshot(family) for family in (Family.ORDERS, Family.ACCOUNT, Family.SESSION)}
    finally:
        kestrix.set_log_folder(None)
    (log,) = tmp_path.glob("*.mrs")
    return log, book


def test_read_log_gives_the_lines_kestrix_logcat_prints(traded: tuple[Path, dict]) -> None:
    log, _ = traded
    records = read_log(log)
    texts = [r.text for r in records]
    assert "login|13|***|21|***|157|Internet|115|" in texts, "the password is masked, as logged"
    assert any(t.startswith("image|ORD_") and "|4470.00|" in t for t in texts)

    printed = subprocess.run([_tool("kestrix-logcat"), "--json", str(log)], capture_output=True, text=True,
                             check=True).stdout
    expected = [json.loads(line) for line in printed.splitlines()]
    assert [(r.stamp, r.tick, r.text, r.offset) for r in records] == \
        [(e["stamp"], e["tick"], e["text"], e["offset"]) for e in expected]


def test_a_damaged_record_and_a_wrong_key_are_skipped_with_a_warning(traded: tuple[Path, dict],
                                                                      tmp_path: Path) -> None:
    log, _ = traded
    records = read_log(log)
    damaged_at = records[2].offset
    data = bytearray(log.read_bytes())
    data[damaged_at] = 13
    damaged = tmp_path / "damaged.mrs"
    damaged.write_bytes(bytes(data))

    with pytest.warns(LogProblem, match=f"damaged record at byte {damaged_at}:"):
        read_again = read_log([damaged])
    assert read_again == [r._replace(file=str(damaged)) for r in records if r.offset != damaged_at]

    with pytest.warns(LogProblem, match="wrong key or damaged record at byte 0") as seen:
        assert read_log(log, key="not the key") == []
    assert "more records that are not text under the key" in str(seen[-1].message)


@pytest.mark.parametrize("key", ["key\r", b"k\x00ey", " spaced key ", "--key", "k" * 56],
                         ids=["a last CR", "a NUL", "spaces", "an option's name", "56 bytes"])
def test_a_log_under_any_key_reads_back_with_that_key_only(key: str | bytes, sim: Simulator, tmp_path: Path,
                                                           monkeypatch: pytest.MonkeyPatch) -> None:
    keys = tmp_path / "keys"  # where the key file for kestrix-logcat goes
    keys.mkdir()
    monkeypatch.setattr(tempfile, "tempdir", str(keys))
    kestrix.set_log_folder(str(tmp_path))
    kestrix.set_log_key(key)
    try:
        with kestrix.Engine() as engine:
            engine.login("demo", PASSWORD, **sim.servers).check()
    finally:
        kestrix.set_log_key(kestrix.logs.DEFAULT_KEY)
        kestrix.set_log_folder(None)
    (log,) = tmp_path.glob("*.mrs")
    assert any(r.text.startswith("login|") for r in read_log(log, key=key))
    with pytest.warns(LogProblem, match="wrong key"):
        assert read_log(log) == []
    assert list(keys.iterdir()) == [], "the key file is gone"


@pytest.mark.parametrize("paths, key, error, match", [
    (["missing.mrs"], kestrix.logs.DEFAULT_KEY, FileNotFoundError, "missing.mrs"),
    ([], "line\nbreak", kestrix.BadValueError, "line break"),
    ([], "", kestrix.BadValueError, "1 to 56 bytes"),
    ([], "k" * 57, ValueError, "1 to 56 bytes"),
])
def test_a_file_that_cannot_be_read_and_a_key_logcat_cannot_take_raise(
        paths: list[str], key: str, error: type[Exception], match: str, tmp_path: Path) -> None:
    with pytest.raises(error, match=match):
        read_log([tmp_path / path for path in paths], key=key)


def test_without_kestrix_logcat_reading_a_log_says_where_it_is_looked_for(traded: tuple[Path, dict],
                                                                         monkeypatch: pytest.MonkeyPatch) -> None:
    log, _ = traded
    monkeypatch.setenv("KESTRIX_LOGCAT", "")
    monkeypatch.setenv("PATH", "")
    with pytest.raises(OSError, match="set KESTRIX_LOGCAT"):
        read_log(log)


def test_a_replayed_state_reads_as_the_engines_own_records(traded: tuple[Path, dict]) -> None:
    log, book = traded
    run = subprocess.run([_tool("kestrix-replay"), "--json", str(log)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    state = read_replay(run.stdout)
    assert state.replay["received"] > 0
    for family, rows in book.items():
        if family is Family.SESSION:
            # The user name is the password too here: the log masked it wherever it stood.
            assert [r.session_id for r in state.rows[family]] == [r.session_id for r in rows]
            continue
        assert state.rows[family] == rows, family
    (order,) = state.rows[Family.ORDERS]
    assert order.price == "4470.00"
    # read as a snapshot reads them: a status and a side are their members
    assert order.status is OrderStatus.WORKING and order.status.live and order.side is Side.BUY
