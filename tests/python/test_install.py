"""The package as cmake --install leaves it: it finds the installed library by itself."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

BUILD = os.environ.get("KESTRIX_BUILD_DIR")


@pytest.mark.skipif(not BUILD, reason="needs the build folder (KESTRIX_BUILD_DIR)")
def test_an_installed_package_loads_the_installed_library(tmp_path: Path) -> None:
    prefix = tmp_path / "prefix"
    # cmake is no part of what is tested: it runs without a sanitizer runtime the suite may preload.
    tool_env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix)], check=True, capture_output=True,
                   env=tool_env, timeout=120)
    site = prefix / "lib" / f"python{sys.version_info.major}.{sys.version_info.minor}" / "site-packages"
    env = {k: v for k, v in os.environ.items() if k not in ("KESTRIX_LIBRARY", "KESTRIX_SIM", "PYTHONPATH")}
    env["PYTHONPATH"] = str(site)
    probe = "import kestrix, kestrix._native as n; print(kestrix.__file__); print(n.lib._name); print(kestrix.version())"
    run = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True, env=env, timeout=60,
                         cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    package, library, version = run.stdout.splitlines()
    assert package.startswith(str(site)) and library.startswith(str(prefix))
    assert version == kestrix_version()


def kestrix_version() -> str:
    import kestrix

    return kestrix.version()
