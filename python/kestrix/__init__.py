"""Kestrix from Python: the trading engine over its C interface (ctypes, no compiler needed).

>>> import kestrix
>>> with kestrix.Engine() as engine:                                  # doctest: +SKIP
...     engine.login("demo", "demo", ssm_port=7001, its_port=7002).check()
...     placed = engine.call(kestrix.AddOrder(contract="FUTA", side=kestrix.Side.BUY, quantity=1,
...                                           price="4480.00", account="DEMO001",
...                                           order_type=kestrix.OrderType.LIMIT))
...     print(placed.outcome, placed.orders)
"""

import os as _os

from kestrix._native import lib as _lib, text as _text
from kestrix._version import __version__
from kestrix._generated import *  # noqa: F401,F403 - the enums and the request and record classes
from kestrix.aio import EventWatcher, UnawaitedCall
from kestrix.actions import ACTION_CLASSES, Action, ActionType, OrderType, PriceLike, Side
from kestrix.engine import Engine
from kestrix.logs import LogProblem, LogRecord, ReplayedState, read_log, read_replay
from kestrix.events import CallbackError, Event, EventKind, EventReason, ReconnectPolicy
from kestrix.outcome import (BadValueError, CallError, CallResult, KestrixError, NoAnswerError, OfflineError,
                             Outcome, PartialError, Refusal, RefusedError, RejectedError, ServerError,
                             StoppedError, UnknownFieldError)
from kestrix.pending import CallInterrupted, PendingCall
from kestrix.records import RECORD_CLASSES, Family, OrderStatus
from kestrix.tables import Snapshot


def version() -> str:
    """The version of the loaded libkestrix."""
    return _text(_lib.kx_version())


def set_log_flag(on: bool) -> None:
    """Switches the plain text log of every engine on or off."""
    _lib.kx_set_log_flag(1 if on else 0)


def default_log_folder() -> str:
    """Where a Python host's logs go when it set no folder: ``$KESTRIX_LOG_DIR`` when set, else
    ``$XDG_STATE_HOME/kestrix/log`` (``~/.local/state/kestrix/log`` without it). (A program linking the
    library itself keeps the library's default, a log folder beside its installation.)"""
    explicit = _os.environ.get("KESTRIX_LOG_DIR")
    if explicit:
        return explicit
    state = _os.environ.get("XDG_STATE_HOME") or _os.path.join(_os.path.expanduser("~"), ".local", "state")
    return _os.path.join(state, "kestrix", "log")


def set_log_folder(folder: str | _os.PathLike[str] | None) -> None:
    """The folder both logs are written to, made when missing; None for :func:`default_log_folder`."""
    chosen = _os.fspath(folder) if folder else default_log_folder()
    if _lib.kx_set_log_folder(chosen.encode()) != 0:
        raise KestrixError("the log folder setting was not taken")


def set_log_key(key: str | bytes) -> None:
    """The key of the encrypted log (1 to 56 bytes), for every engine; read the log back with
    ``kestrix-logcat --key-file`` and a file holding the same key."""
    raw = key.encode() if isinstance(key, str) else bytes(key)
    if not 1 <= len(raw) <= 56 or _lib.kx_set_log_key(raw, len(raw)) != 0:
        raise BadValueError("a log key is 1 to 56 bytes")


def trust_pem(pem: str) -> None:
    """Replaces the cipher mode's trust anchors with the certificates of a PEM text."""
    if _lib.kx_cipher_trust_pem(pem.encode()) != 0:
        raise BadValueError("no usable certificate in the PEM text")


def trust_file(path: str) -> None:
    """As trust_pem, from a file."""
    if _lib.kx_cipher_trust_file(str(path).encode()) != 0:
        raise BadValueError(f"no usable certificate in {path}")


def set_server_name(name: str | None) -> None:
    """The name every server certificate must carry; None for no check."""
    _lib.kx_cipher_server_name(name.encode() if name else None)


library_version = version()
"""The loaded libkestrix's version (``__version__`` is the package's; the two are the same)."""

if library_version != __version__:
    raise ImportError(f"kestrix {__version__} needs libkestrix {__version__}, but loaded libkestrix "
                      f"{library_version} ({_lib._name}): set KESTRIX_LIBRARY to the library of this version")

set_log_folder(None)  # a Python host's logs go to default_log_folder(), not beside the interpreter
