"""The README's script and the demo, run as a user runs them."""

from __future__ import annotations

import re
import subprocess
import sys
from pathlib import Path

README = Path(__file__).resolve().parents[2] / "README.md"


def run_python(*args: str) -> subprocess.CompletedProcess[str]:
    return subprocess.run([sys.executable, *args], capture_output=True, text=True, timeout=120)


def readme_script() -> str:
    match = re.search(r"<!-- readme-script -->\n```python\n(.*?)```", README.read_text(), re.S)
    assert match, "the README has no script after its marker"
    return match.group(1)


def test_the_readme_script_logs_in_fills_and_prints_positions() -> None:
    script = readme_script()
    assert len(script.splitlines()) <= 20
    run = run_python("-c", script)
    assert run.returncode == 0, run.stderr
    assert "order: ANSWERED ['100001']" in run.stdout
    assert "filled: True" in run.stdout
    assert "position: FUTA 3 @" in run.stdout  # 2 held since the day's start, 1 bought


def test_the_demo_runs_every_step() -> None:
    run = run_python("-m", "kestrix.demo")
    assert run.returncode == 0, run.stdout + run.stderr
    steps = [line for line in run.stdout.splitlines() if line.startswith("[")]
    assert steps and all(line.startswith("[ ok ]") for line in steps), run.stdout
    assert any("log out" in line for line in steps)
