"""Builds the self-contained wheel: the package with a built libkestrix and the programs the package runs
(kestrix-sim for the demo and the simulator, kestrix-logcat for read_log) inside it, in ``kestrix/_bundle``,
where the package looks for them first after its environment variables. The wheel installs into any
environment of this platform and works with nothing set.

    python3 build_wheel.py --library ../build/libkestrix.so --program ../build/kestrix-sim \\
        --program ../build/tools/logcat/kestrix-logcat --generated ../build/python/kestrix/_generated.py -o ../dist

(``make wheel`` runs this on the build folder.) The package is built by setuptools, as ``pip install`` of this
folder builds it, from a copy of this folder with the files added: the metadata stays in pyproject.toml. The
binaries lose their debug sections when ``strip`` is there. Prints the wheel's path.
"""

from __future__ import annotations

import argparse
import importlib.util
import shutil
import subprocess
import sys
import sysconfig
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
# The name the loader (kestrix._native) looks for in the bundle folder.
LIBRARY_NAME = "libkestrix.so"


def bundle_folder() -> str:
    """The folder inside the package the loader and kestrix._programs look in, read without importing the
    package (which loads a library)."""
    spec = importlib.util.spec_from_file_location("kestrix_programs", HERE / "kestrix" / "_programs.py")
    assert spec is not None and spec.loader is not None
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return str(module.BUNDLE_FOLDER)


def platform_tag() -> str:
    """This machine's wheel platform, such as linux_x86_64."""
    return sysconfig.get_platform().replace("-", "_").replace(".", "_")


def stage(into: Path, library: Path, programs: list[Path], generated: Path | None) -> None:
    """A copy of the package's source folder with the library and the programs in the bundle folder."""
    shutil.copytree(HERE, into, ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__", "_install.py"))
    if generated is not None and generated.is_file():
        shutil.copyfile(generated, into / "kestrix" / "_generated.py")
    bundle = into / "kestrix" / bundle_folder()
    bundle.mkdir()
    files = [(library.resolve(), bundle / LIBRARY_NAME)] + [(program.resolve(), bundle / program.name)
                                                           for program in programs]
    strip = shutil.which("strip")
    for source, target in files:
        shutil.copyfile(source, target)
        target.chmod(0o755)
        if strip:
            subprocess.run([strip, "--strip-debug", str(target)], check=True)
    # bdist_wheel reads its platform from here: the package holds this machine's binaries
    (into / "setup.cfg").write_text(f"[bdist_wheel]\nplat_name = {platform_tag()}\n")


def build(source: Path, out: Path) -> Path:
    """The wheel of the staged folder, built in-process by setuptools' build backend, as pip would."""
    out.mkdir(parents=True, exist_ok=True)
    hook = "import sys, setuptools.build_meta as backend; print(backend.build_wheel(sys.argv[1]))"
    run = subprocess.run([sys.executable, "-c", hook, str(out.resolve())], cwd=source, capture_output=True, text=True)
    if run.returncode != 0:
        sys.stderr.write(run.stdout + run.stderr)
        raise SystemExit("the wheel was not built (needs setuptools and wheel: python3-setuptools, python3-wheel)")
    return out / run.stdout.strip().splitlines()[-1]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--library", type=Path, required=True, help="the built libkestrix.so")
    parser.add_argument("--program", type=Path, action="append", default=[], help="a program to bundle")
    parser.add_argument("--generated", type=Path, help="the build's kestrix/_generated.py (else the copy here)")
    parser.add_argument("-o", "--out", type=Path, required=True, help="the folder the wheel goes to")
    args = parser.parse_args()
    for path in [args.library] + args.program:
        if not path.is_file():
            parser.error(f"{path} was not found: build it first")
    with tempfile.TemporaryDirectory(prefix="kestrix-wheel-") as scratch:
        source = Path(scratch) / "python"
        stage(source, args.library, args.program, args.generated)
        print(build(source, args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
