"""Where the package finds the programs it runs (kestrix-sim, kestrix-logcat): the file an environment variable
names, else the copy a self-contained wheel carries inside the package, else the program installed with the
library (the install's program folder), else the one on the PATH."""

from __future__ import annotations

import importlib
import os
import shutil
import sys
from pathlib import Path

BUNDLE_FOLDER = "_bundle"
"""The folder inside the package where a self-contained wheel carries the library and the programs."""


def find_program(name: str, variable: str) -> str:
    """The program to run; FileNotFoundError, saying which variable names it, when it is nowhere."""
    explicit = os.environ.get(variable)
    if explicit:
        return explicit
    bundled = Path(__file__).resolve().parent / BUNDLE_FOLDER / name
    if bundled.is_file():
        return str(bundled)
    try:  # written by the library's install step
        bindir = getattr(importlib.import_module("kestrix._install"), "BINDIR", None)
    except ImportError:
        bindir = None
    if bindir:
        for file_name in (f"{name}.exe", name) if sys.platform == "win32" else (name,):
            beside = Path(bindir) / file_name
            if beside.is_file():
                return str(beside)
    found = shutil.which(name)
    if not found:
        raise FileNotFoundError(f"{name} was not found (set {variable} to the program)")
    return found
