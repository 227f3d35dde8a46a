"""Login, logout and engine lifetimes."""

from __future__ import annotations

import shutil
import subprocess
import threading
import time
from collections.abc import Callable
from pathlib import Path

import pytest

import kestrix
from kestrix import Outcome
from kestrix.sim import Simulator


def test_login_answers_with_the_session(engine: kestrix.Engine) -> None:
    session = engine.session()
    assert session.user_id == "demo" and session.session_id
    assert engine.status(2) == 2
    assert engine.order_types()  # the session reply names the order types


def test_a_wrong_password_is_the_servers_refusal(sim: Simulator) -> None:
    with kestrix.Engine() as engine:
        result = engine.login("demo", "wrong", **sim.servers)
        assert (result.outcome, result.code) == (Outcome.SERVER_ERROR, "102")
        with pytest.raises(kestrix.ServerError) as raised:
            result.check()
        assert raised.value.result is result


def test_no_server_to_reach_is_offline() -> None:
    with kestrix.Engine(time_limit_ms=300) as engine:
        result = engine.login("demo", "demo", ssm_port=1, its_port=1)
        assert result.outcome is Outcome.OFFLINE


def test_two_engines_in_one_interpreter_keep_their_own_sessions(sim: Simulator) -> None:
    users = {"demo": "DEMO001", "trader": "DEMO002"}
    engines = {user: kestrix.Engine().__enter__() for user in users}
    try:
        results: dict[str, kestrix.CallResult] = {}
        threads = [threading.Thread(target=lambda u=user: results.__setitem__(
            u, engines[u].login(u, u, **sim.servers))) for user in users]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for user, account in users.items():
            assert results[user].ok, results[user]
            assert engines[user].session().user_id == user
            engines[user].call(kestrix.QueryAccount(account=account)).check()
            assert engines[user].account().balance
    finally:
        for engine in engines.values():
            engine.close()


def test_a_closed_engine_refuses_calls_and_closes_twice(sim: Simulator) -> None:
    engine = kestrix.Engine()
    with engine:
        engine.login("demo", "demo", **sim.servers).check()
    engine.close()
    with pytest.raises(kestrix.StoppedError):
        engine.call(kestrix.QueryAccount(account="DEMO001"))


def query_until_refused(engine: kestrix.Engine) -> kestrix.CallResult:
    """Queries the account until the server refuses it (the logout has reached it); the last call's result."""
    results: list[kestrix.CallResult] = []

    def refused() -> bool:
        results.append(engine.call(kestrix.QueryAccount(account="DEMO001")))
        return results[-1].outcome is Outcome.SERVER_ERROR

    assert engine.wait_until(refused, kestrix.Family.ERRORS, timeout=5), results[-1]
    return results[-1]


def test_logout_ends_the_session(engine: kestrix.Engine) -> None:
    engine.logout()
    # The ITS server serves an account only while its user is logged in. The
    # refusal is read from the call's own result: the logout notice comes on
    # the other connection and may be dispatched after it, clearing the last
    # error before this test could read it.
    result = query_until_refused(engine)
    assert (result.code, result.text) == ("103", "not logged in")


def test_the_last_error_lasts_until_the_next_item_the_calls_result_stays(engine: kestrix.Engine,
                                                                          control: Simulator) -> None:
    control.pause("ssm")  # the logout notice is held back until the refusal is in
    engine.logout()
    assert query_until_refused(engine).code == "103"
    assert engine.last_error().code == "103"  # the refusal is the last item dispatched
    seen = engine.counter(kestrix.Family.ERRORS)
    control.resume("ssm")
    assert engine.wait_until(lambda: engine.counter(kestrix.Family.ERRORS) != seen, kestrix.Family.ERRORS, timeout=5)
    assert engine.last_error() == kestrix.LastError(code="0", type="")  # the notice cleared it


def test_the_log_folder_setting_moves_the_logs(engine: kestrix.Engine, tmp_path) -> None:
    before = engine.log_state().folder
    try:
        kestrix.set_log_folder(str(tmp_path / "logs"))
        state = engine.log_state()
        assert state.folder.startswith(str(tmp_path / "logs")) and state.encrypted_path.startswith(state.folder)
        engine.call(kestrix.QueryAccount(account="DEMO001")).check()
        assert (tmp_path / "logs").is_dir() and any((tmp_path / "logs").iterdir())
    finally:
        kestrix.set_log_folder(before or None)


def test_an_answer_too_long_to_read_ends_the_login_at_once_with_why(control: Simulator) -> None:
    control.mute("ssm")  # the login is taken, not answered
    with kestrix.Engine(time_limit_ms=30000) as engine:
        results: list[kestrix.CallResult] = []
        caller = threading.Thread(target=lambda: results.append(engine.login("demo", "demo", **control.servers)))
        started = time.monotonic()
        caller.start()
        _wait_until(lambda: control.received("ssm", "login|") == 1)
        control.unmute("ssm")
        control.command("send-raw ssm session|0|SID9|13|demo|191|")  # a session reply's first fields, then
        control.command("overlong ssm 1200000")  # past the most the engine reads as one message
        caller.join(20)
        assert results and time.monotonic() - started < 10
        assert results[0].outcome is Outcome.NO_ANSWER
        with pytest.raises(kestrix.NoAnswerError, match="longer than the engine reads as one message"):
            results[0].check()


def _self_signed(folder: Path, name: str) -> tuple[Path, Path]:
    """A certificate for 127.0.0.1 and its key, made by the openssl program."""
    openssl = shutil.which("openssl")
    if openssl is None:
        pytest.skip("no openssl program to make a certificate")
    cert, key = folder / f"{name}.pem", folder / f"{name}.key"
    subprocess.run([openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-days", "1", "-subj", f"/CN={name}", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", str(key), "-out", str(cert)], check=True, capture_output=True, timeout=30)
    return cert, key


def test_a_server_not_trusted_ends_a_cipher_login_at_once_as_a_cipher_failure(tmp_path: Path) -> None:
    server_cert, server_key = _self_signed(tmp_path, "server")
    other_cert, _ = _self_signed(tmp_path, "other")
    kestrix.trust_file(str(other_cert))  # another authority only
    with Simulator(extra_args=["--mode", "cipher", "--cert", str(server_cert), "--key", str(server_key)]) as sim, \
            kestrix.Engine(cipher=True, time_limit_ms=30000) as engine:
        started = time.monotonic()
        result = engine.login("demo", "demo", **sim.servers)
        assert time.monotonic() - started < 10
        assert result.outcome is Outcome.OFFLINE
        with pytest.raises(kestrix.OfflineError, match="the cipher session with the SSM or ITS server failed"):
            result.check()
        assert sim.received("ssm", "login|") == 0


def _wait_until(done: Callable[[], bool], timeout: float = 10.0) -> None:
    deadline = time.monotonic() + timeout
    while not done():
        assert time.monotonic() < deadline, "not within the time"
        time.sleep(0.01)
