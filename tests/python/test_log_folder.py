"""Where a Python host's logs go when it set nothing, and the log key it may set."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

import kestrix
from kestrix.sim import Simulator

BUILD = os.environ.get("KESTRIX_BUILD_DIR")
# (environment beside HOME, the folder the logs go to, below the test's folder)
DEFAULTS = [
    ({}, ".local/state/kestrix/log"),
    ({"XDG_STATE_HOME": "{tmp}/state"}, "state/kestrix/log"),
    ({"XDG_STATE_HOME": "{tmp}/state", "KESTRIX_LOG_DIR": "{tmp}/chosen"}, "chosen"),
]


@pytest.mark.parametrize("extra, folder", DEFAULTS, ids=["home", "XDG_STATE_HOME", "KESTRIX_LOG_DIR"])
def test_a_host_that_set_no_folder_logs_to_the_default(tmp_path: Path, extra: dict[str, str], folder: str) -> None:
    env = {k: v for k, v in os.environ.items() if k not in ("XDG_STATE_HOME", "KESTRIX_LOG_DIR")}
    env.update({"HOME": str(tmp_path), **{k: v.format(tmp=tmp_path) for k, v in extra.items()}})
    probe = "import kestrix; e = kestrix.Engine(); print(e.log_state().folder); print(kestrix.default_log_folder())"
    run = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True, env=env, timeout=60,
                         cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    state, default = run.stdout.splitlines()
    assert state.rstrip("/") == default == str(tmp_path / folder)


@pytest.mark.parametrize("key", ["", "k" * 57, b""], ids=["empty", "57 bytes", "empty bytes"])
def test_a_log_key_out_of_its_length_is_refused(key: str | bytes) -> None:
    with pytest.raises(kestrix.BadValueError):
        kestrix.set_log_key(key)


@pytest.mark.skipif(not BUILD, reason="needs the build folder (KESTRIX_BUILD_DIR) for kestrix-logcat")
def test_a_log_written_under_a_new_key_reads_back_with_it_only(sim: Simulator, tmp_path: Path) -> None:
    logcat = Path(str(BUILD)) / "tools" / "logcat" / "kestrix-logcat"
    if not logcat.exists():
        pytest.skip("kestrix-logcat was not built")
    before = kestrix.default_log_folder()
    try:
        kestrix.set_log_folder(tmp_path / "logs")
        kestrix.set_log_key("another key")
        with kestrix.Engine() as engine:
            engine.login("demo", "demo", **sim.servers).check()
            log = engine.log_state().encrypted_path
        (tmp_path / "key").write_text("another key\n")
        env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        read = subprocess.run([str(logcat), "--key-file", str(tmp_path / "key"), "--grep", "login|", log],
                              capture_output=True, text=True, env=env, timeout=60)
        assert read.returncode == 0 and "login|" in read.stdout, read.stdout + read.stderr
        wrong = subprocess.run([str(logcat), "--grep", "login|", log], capture_output=True, text=True, env=env,
                               timeout=60)
        assert "login|" not in wrong.stdout
    finally:
        kestrix.set_log_key("MOLV_PYX")
        kestrix.set_log_folder(before)
