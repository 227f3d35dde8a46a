"""The C interface of libkestrix, loaded through ctypes.

Only this module knows the C names and types; the rest of the package speaks
Python. The library is looked for, in order: the file named by the
``KESTRIX_LIBRARY`` environment variable, the copy a self-contained wheel
carries inside the package (``kestrix/_bundle/libkestrix.so``), the library
folder recorded when the package was installed with the library, then the
system's search path. On
Windows, after ``KESTRIX_LIBRARY``: ``kestrix.dll`` or ``libkestrix.dll`` in
the package's folder or the folder holding it, in the program folder recorded
at install, in each folder of ``PATH``, then by name where Windows looks.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import importlib
import ntpath
import os
import sys
from collections.abc import Callable, Mapping
from pathlib import Path
from typing import Any

from kestrix._programs import BUNDLE_FOLDER

KX_CODE_SIZE = 32
KX_TEXT_SIZE = 512
KX_ORDER_NO_SIZE = 32
KX_MAX_ORDERS = 3
KX_MAX_VALUE_LENGTH = 4096


class CallInfo(ctypes.Structure):
    """``kx_call_info``: the details of a blocking call's outcome."""

    _fields_ = [
        ("size", ctypes.c_uint32),
        ("outcome", ctypes.c_int32),
        ("code", ctypes.c_char * KX_CODE_SIZE),
        ("text", ctypes.c_char * KX_TEXT_SIZE),
        ("order_count", ctypes.c_int32),
        ("orders", (ctypes.c_char * KX_ORDER_NO_SIZE) * KX_MAX_ORDERS),
        ("refusal", ctypes.c_int32),
        ("elapsed_ms", ctypes.c_int32),
    ]


class Login(ctypes.Structure):
    """``kx_login``: the servers and the user of a login."""

    _fields_ = [
        ("size", ctypes.c_uint32),
        ("ssm_host", ctypes.c_char_p),
        ("ssm_port", ctypes.c_int32),
        ("its_host", ctypes.c_char_p),
        ("its_port", ctypes.c_int32),
        ("curr_host", ctypes.c_char_p),
        ("curr_port", ctypes.c_int32),
        ("user", ctypes.c_char_p),
        ("password", ctypes.c_char_p),
    ]


class Event(ctypes.Structure):
    """``kx_event``: one event, valid only during the hook's call."""

    _fields_ = [
        ("size", ctypes.c_uint32),
        ("kind", ctypes.c_int32),
        ("connection", ctypes.c_int32),
        ("state", ctypes.c_int32),
        ("reason", ctypes.c_int32),
        ("count", ctypes.c_int32),
        ("attempt", ctypes.c_int32),
        ("delay_ms", ctypes.c_int32),
        ("text", ctypes.c_char_p),
    ]


class ReconnectPolicy(ctypes.Structure):
    """``kx_reconnect_policy``: how an engine reconnects."""

    _fields_ = [
        ("size", ctypes.c_uint32),
        ("enabled", ctypes.c_int32),
        ("initial_backoff_ms", ctypes.c_int32),
        ("max_backoff_ms", ctypes.c_int32),
        ("jitter_percent", ctypes.c_int32),
        ("max_attempts", ctypes.c_int32),
        ("account", ctypes.c_char_p),
    ]


EVENT_HOOK = ctypes.CFUNCTYPE(None, ctypes.POINTER(Event), ctypes.c_void_p)
"""``kx_event_hook``: called on the engine's own threads."""


def null_hook() -> Any:
    """The null ``kx_event_hook``: no hook."""
    return EVENT_HOOK()  # type: ignore[call-overload]

_c_int = ctypes.c_int
_c_str = ctypes.c_char_p
_handle = ctypes.c_void_p

# name: (result type, argument types)
_SIGNATURES = {
    "kx_version": (_c_str, []),
    "kx_version_number": (_c_int, []),
    "kx_last_error": (_c_str, []),
    "kx_result_name": (_c_str, [_c_int]),
    "kx_outcome_name": (_c_str, [_c_int]),
    "kx_refusal_name": (_c_str, [_c_int]),
    "kx_set_log_flag": (_c_int, [_c_int]),
    "kx_set_log_key": (_c_int, [_c_str, _c_int]),
    "kx_set_log_folder": (_c_int, [_c_str]),
    "kx_cipher_trust_pem": (_c_int, [_c_str]),
    "kx_cipher_trust_file": (_c_int, [_c_str]),
    "kx_cipher_server_name": (_c_int, [_c_str]),
    "kx_engine_create": (_handle, []),
    "kx_engine_destroy": (None, [_handle]),
    "kx_engine_start": (_c_int, [_handle, _c_int]),
    "kx_engine_stop": (_c_int, [_handle]),
    "kx_engine_set_time_limit": (_c_int, [_handle, _c_int]),
    "kx_engine_server_status": (_c_int, [_handle, _c_int]),
    "kx_engine_login": (_c_int, [_handle, ctypes.POINTER(Login), ctypes.POINTER(CallInfo)]),
    "kx_engine_logout": (_c_int, [_handle]),
    "kx_engine_call": (_c_int, [_handle, _handle, ctypes.POINTER(CallInfo)]),
    "kx_engine_send": (_c_int, [_handle, _handle]),
    "kx_engine_counter": (_c_int, [_handle, _c_int]),
    "kx_engine_data_id": (_c_int, [_handle]),
    "kx_engine_set_event_hook": (_c_int, [_handle, EVENT_HOOK, ctypes.c_void_p]),
    "kx_engine_set_reconnect_policy": (_c_int, [_handle, ctypes.POINTER(ReconnectPolicy)]),
    "kx_engine_set_live_refresh": (_c_int, [_handle, _c_int]),
    "kx_action_create": (_handle, [_c_int]),
    "kx_action_free": (None, [_handle]),
    "kx_action_type_of": (_c_int, [_handle]),
    "kx_action_set": (_c_int, [_handle, _c_str, _c_str]),
    "kx_action_set_int": (_c_int, [_handle, _c_str, _c_int]),
    "kx_action_get": (_c_str, [_handle, _c_str]),
    "kx_action_field_count": (_c_int, [_c_int]),
    "kx_action_field_name": (_c_str, [_c_int, _c_int]),
    "kx_action_field_is_number": (_c_int, [_c_int, _c_int]),
    "kx_action_field_flags": (_c_int, [_c_int, _c_int]),
    "kx_family_column_count": (_c_int, [_c_int]),
    "kx_family_column_name": (_c_str, [_c_int, _c_int]),
    "kx_family_column_type": (_c_int, [_c_int, _c_int]),
    "kx_engine_snapshot": (_handle, [_handle, _c_int]),
    "kx_snapshot_free": (None, [_handle]),
    "kx_snapshot_id": (_c_int, [_handle]),
    "kx_snapshot_rows": (_c_int, [_handle]),
    "kx_snapshot_columns": (_c_int, [_handle]),
    "kx_snapshot_column_name": (_c_str, [_handle, _c_int]),
    "kx_snapshot_column_index": (_c_int, [_handle, _c_str]),
    "kx_snapshot_value": (_c_str, [_handle, _c_int, _c_int]),
    "kx_snapshot_field": (_c_str, [_handle, _c_int, _c_str]),
    "kx_snapshot_row": (_c_int, [_handle, _c_int, ctypes.POINTER(_c_str), _c_int]),
}


# The names the Windows DLL goes by: the release zip's, and a plain one.
_WINDOWS_NAMES = ("kestrix.dll", "libkestrix.dll")


def _windows_candidates(environ: Mapping[str, str], package_dir: str, bindir: str | None,
                        is_file: Callable[[str], bool]) -> list[str]:
    folders = [package_dir, ntpath.dirname(package_dir)]
    if bindir:
        folders.append(bindir)
    folders += [folder for folder in environ.get("PATH", "").split(";") if folder]
    found = [ntpath.join(folder, name) for folder in folders for name in _WINDOWS_NAMES]
    # only files that are there: a missing one would only add its error
    found = [candidate for candidate in found if is_file(candidate)]
    return found + list(_WINDOWS_NAMES)


def _candidates(platform: str = sys.platform, environ: Mapping[str, str] = os.environ,
                package_dir: str = str(Path(__file__).resolve().parent),
                is_file: Callable[[str], bool] = os.path.isfile) -> list[str]:
    """The files or names to load the library from, first choice first."""
    found = []
    explicit = environ.get("KESTRIX_LIBRARY")
    if explicit:
        found.append(explicit)
    try:  # written by the library's install step
        _install = importlib.import_module("kestrix._install")
        libdir, bindir = _install.LIBDIR, getattr(_install, "BINDIR", None)
    except ImportError:
        libdir = bindir = None
    if platform == "win32":
        return found + _windows_candidates(environ, package_dir, bindir, is_file)
    bundled = str(Path(package_dir) / BUNDLE_FOLDER / "libkestrix.so")
    if is_file(bundled):
        found.append(bundled)
    if libdir:
        found.append(str(Path(libdir) / "libkestrix.so"))
    system = ctypes.util.find_library("kestrix")
    if system:
        found.append(system)
    found.append("libkestrix.so")
    return found


def _load() -> ctypes.CDLL:
    errors = []
    for candidate in _candidates():
        try:
            library = ctypes.CDLL(candidate)
        except OSError as error:
            errors.append(f"{candidate}: {error}")
            continue
        for name, (result, arguments) in _SIGNATURES.items():
            function = getattr(library, name)
            function.restype = result
            function.argtypes = arguments
        return library
    raise ImportError("libkestrix was not found (set KESTRIX_LIBRARY to its file): " + "; ".join(errors))


lib = _load()


def text(value: bytes | None) -> str:
    """A C text from the library as str ("" for null)."""
    return value.decode("utf-8", "replace") if value else ""


def last_error() -> str:
    """Why the last failing call on this thread failed."""
    return text(lib.kx_last_error())
