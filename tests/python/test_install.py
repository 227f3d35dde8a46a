"""The package as its install routes leave it: cmake --install into a prefix, into a virtual environment, and
pip install of the source folder, each found without the test's settings."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import kestrix

BUILD = os.environ.get("KESTRIX_BUILD_DIR")
needs_build = pytest.mark.skipif(not BUILD, reason="needs the build folder (KESTRIX_BUILD_DIR)")
SOURCE = Path(__file__).resolve().parents[2] / "python"
PROBE = ("import importlib.metadata as m, kestrix, kestrix._native as n; print(kestrix.__file__); print(n.lib._name); "
         "print(kestrix.__version__, kestrix.library_version, m.version('kestrix'))")

# The programs the package runs, found beside the installed library.
FIND_PROGRAMS = ("import kestrix.sim, kestrix._programs as p; print(kestrix.sim.find_program()); "
                 "print(p.find_program('kestrix-logcat', 'KESTRIX_LOGCAT'))")


def tool_env() -> dict[str, str]:
    # The tools are no part of what is tested: they run without a sanitizer runtime the suite may preload.
    return {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}


def bare_env() -> dict[str, str]:
    """The environment of a user who set nothing."""
    return {k: v for k, v in os.environ.items() if k not in ("KESTRIX_LIBRARY", "KESTRIX_SIM", "KESTRIX_LOGCAT", "PYTHONPATH")}


def install(prefix: Path) -> str:
    run = subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], check=True, capture_output=True,
                         text=True, env=tool_env(), timeout=120)
    return run.stdout


def probe(python: str, env: dict[str, str], cwd: Path) -> tuple[str, str, str]:
    run = subprocess.run([python, "-c", PROBE], capture_output=True, text=True, env=env, timeout=60, cwd=cwd)
    assert run.returncode == 0, run.stderr
    package, library, versions = run.stdout.splitlines()
    return package, library, versions


@needs_build
def test_a_prefix_install_stays_in_the_prefix_and_says_the_line_to_add(tmp_path: Path) -> None:
    prefix = tmp_path / "prefix"
    said = install(prefix)
    site = prefix / "lib" / f"python{sys.version_info.major}.{sys.version_info.minor}" / "site-packages"
    assert f'export PYTHONPATH="{site}' in said  # the interpreter found does not search the prefix
    package, library, versions = probe(sys.executable, {**bare_env(), "PYTHONPATH": str(site)}, tmp_path)
    assert package.startswith(str(site)) and library.startswith(str(prefix))
    assert versions == " ".join([kestrix.__version__] * 3)
    programs = subprocess.run([sys.executable, "-c", FIND_PROGRAMS], capture_output=True, text=True, timeout=60,
                              env={**bare_env(), "PYTHONPATH": str(site)}, cwd=tmp_path)
    assert programs.stdout.splitlines() == [str(prefix / "bin" / name) for name in ("kestrix-sim", "kestrix-logcat")], \
        programs.stderr


@needs_build
def test_an_install_into_a_virtual_environment_is_found_listed_and_removed_by_pip(tmp_path: Path) -> None:
    venv = tmp_path / "venv"
    # No pip of its own: the environment runs the pip of the interpreter it was made from.
    subprocess.run([sys.executable, "-m", "venv", "--without-pip", "--system-site-packages", str(venv)], check=True,
                   env=tool_env(), timeout=120)
    said = install(venv)
    assert "PYTHONPATH" not in said  # the environment's own interpreter searches where it went
    python = str(venv / "bin" / "python3")
    package, library, _ = probe(python, bare_env(), tmp_path)
    assert package.startswith(str(venv)) and library.startswith(str(venv))
    site = Path(probe_site(python))
    listed = subprocess.run([sys.executable, "-m", "pip", "--disable-pip-version-check", "list", "--path",
                             str(site)], capture_output=True, text=True, env=tool_env(), timeout=120)
    assert "kestrix" in listed.stdout, listed.stdout + listed.stderr

    pip_env = {k: v for k, v in bare_env().items() if k != "LD_PRELOAD"}
    removed = subprocess.run([python, "-m", "pip", "--disable-pip-version-check", "uninstall", "-y", "kestrix"],
                             capture_output=True, text=True, env=pip_env, timeout=120, cwd=tmp_path)
    assert removed.returncode == 0, removed.stdout + removed.stderr
    left = [str(path.relative_to(site)) for path in site.iterdir() if path.name.startswith("kestrix")]
    assert left == [], left  # the package folder, what imports left in it, and its dist-info


def probe_site(python: str) -> str:
    return subprocess.run([python, "-c", "import sysconfig; print(sysconfig.get_path('purelib'))"],
                          capture_output=True, text=True, check=True, timeout=60).stdout.strip()


@pytest.mark.skipif(shutil.which("pip3") is None and not Path("/usr/bin/pip3").exists(), reason="needs pip")
def test_pip_installs_the_source_folder_offline(tmp_path: Path) -> None:
    venv = tmp_path / "venv"
    source = tmp_path / "python"  # a copy: the build leaves its build/ and egg-info beside the package
    shutil.copytree(SOURCE, source, ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True, env=tool_env(),
                   timeout=120)
    env = {**tool_env(), "PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1"}
    run = subprocess.run([str(venv / "bin" / "pip"), "install", "--no-build-isolation", str(source)],
                         capture_output=True, text=True, env=env, timeout=300, cwd=tmp_path)
    assert run.returncode == 0, run.stdout + run.stderr
    env = {**bare_env(), "KESTRIX_LIBRARY": os.environ.get("KESTRIX_LIBRARY", "")}
    package, _, versions = probe(str(venv / "bin" / "python3"), env, tmp_path)
    assert package.startswith(str(venv)) and versions == " ".join([kestrix.__version__] * 3)
