"""The package as its install routes leave it: cmake --install into a prefix, into a virtual environment, pip
install of the source folder, and the self-contained wheel, each found without the test's settings."""

from __future__ import annotations

import importlib.util
import os
import platform
import shutil
import subprocess
import sys
import zipfile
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


# The demo's session, then its log read back, from the installed wheel alone.
WHEEL_RUN = ("import glob, os, kestrix, kestrix.demo, kestrix._native as n, kestrix._programs as p; "
             "assert kestrix.demo.run(open(os.devnull, 'w')) == 0; print(n.lib._name); "
             "print(p.find_program('kestrix-sim', 'KESTRIX_SIM')); print(p.find_program('kestrix-logcat', 'KESTRIX_LOGCAT')); "
             "records = kestrix.read_log(sorted(glob.glob(os.path.join(kestrix.default_log_folder(), '*.mrs')))); "
             "print(sum('ORD' in record.text for record in records))")


def system_pip() -> list[str]:
    return [sys.executable, "-m", "pip", "--disable-pip-version-check"]


@needs_build
@pytest.mark.skipif(importlib.util.find_spec("pip") is None, reason="needs pip")
def test_the_wheel_carries_the_library_and_programs_and_runs_the_demo_in_a_fresh_environment(tmp_path: Path) -> None:
    built = subprocess.run([sys.executable, str(SOURCE / "build_wheel.py"), "--library", os.environ["KESTRIX_LIBRARY"],
                            "--program", os.environ["KESTRIX_SIM"], "--program", os.environ["KESTRIX_LOGCAT"],
                            "--generated", str(Path(str(BUILD)) / "python" / "kestrix" / "_generated.py"),
                            "-o", str(tmp_path / "dist")], capture_output=True, text=True, env=tool_env(), timeout=120)
    assert built.returncode == 0, built.stdout + built.stderr
    wheel = Path(built.stdout.strip())
    tag = f"py3-none-linux_{platform.machine()}"  # any Python 3, this machine's binaries
    assert wheel.name == f"kestrix-{kestrix.__version__}-{tag}.whl"
    with zipfile.ZipFile(wheel) as archive:
        info = f"kestrix-{kestrix.__version__}.dist-info"
        assert f"Version: {kestrix.__version__}" in archive.read(f"{info}/METADATA").decode().splitlines()
        assert f"Tag: {tag}" in archive.read(f"{info}/WHEEL").decode().splitlines()
        modes = {name: archive.getinfo(f"kestrix/_bundle/{name}").external_attr >> 16
                 for name in ("libkestrix.so", "kestrix-sim", "kestrix-logcat")}
        assert all(mode & 0o111 for mode in modes.values()), modes

    # A fresh environment: no pip of its own, no system packages, no network.
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--without-pip", str(venv)], check=True, env=tool_env(), timeout=120)
    python = str(venv / "bin" / "python3")
    pip = system_pip() + ["--python", python]
    offline = {**tool_env(), "PIP_NO_INDEX": "1"}
    run = subprocess.run(pip + ["install", str(wheel)], capture_output=True, text=True, env=offline, timeout=120)
    assert run.returncode == 0, run.stdout + run.stderr

    site = Path(probe_site(python))
    env = {**bare_env(), "XDG_STATE_HOME": str(tmp_path / "state")}  # the default log folder, kept in the test's
    ran = subprocess.run([python, "-c", WHEEL_RUN], capture_output=True, text=True, env=env, timeout=120, cwd=tmp_path)
    assert ran.returncode == 0, ran.stdout + ran.stderr
    library, sim, logcat, orders = ran.stdout.splitlines()
    bundle = site / "kestrix" / "_bundle"
    assert [library, sim, logcat] == [str(bundle / name) for name in ("libkestrix.so", "kestrix-sim", "kestrix-logcat")]
    assert int(orders) > 0  # the demo's order lines, read back from its log

    removed = subprocess.run(pip + ["uninstall", "-y", "kestrix"], capture_output=True, text=True, env=tool_env(),
                             timeout=120)
    assert removed.returncode == 0, removed.stdout + removed.stderr
    left = [path.name for path in site.iterdir() if path.name.startswith("kestrix")]
    assert left == [], left
