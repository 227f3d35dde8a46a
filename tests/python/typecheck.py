"""Type-checks what users run with mypy: the package, its examples, the README's script, and a script with wrong
values, which mypy must flag (the annotations are no Any in disguise).

    python3 typecheck.py MYPY
"""

from __future__ import annotations

import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# A script a user might write, and the errors mypy must give it (line, words of the message).
WRONG = '''import kestrix
kestrix.AddOrder(side=0, quantity=1.5)
kestrix.CalcOrder(quantity="1")
kestrix.Engine().order("100001").status
count: int = kestrix.Engine().orders()[0].status
'''
WRONG_ERRORS = [(2, 'Argument "side" to "AddOrder" has incompatible type "int"'),
                (2, 'Argument "quantity" to "AddOrder" has incompatible type "float"'),
                (3, 'Argument "quantity" to "CalcOrder" has incompatible type "str"'),
                (4, 'Item "None" of "Optional[Order]" has no attribute "status"'),
                (5, 'Incompatible types in assignment (expression has type "Union[OrderStatus, str]"')]


def mypy(program: str, *paths: str) -> subprocess.CompletedProcess[str]:
    env = {**os.environ, "MYPYPATH": str(ROOT / "python")}
    return subprocess.run([program, "--no-incremental", "--cache-dir", os.devnull, *paths], capture_output=True,
                          text=True, env=env, cwd=ROOT / "python")


def main(program: str) -> int:
    script = re.search(r"<!-- readme-script -->\n```python\n(.*?)```", (ROOT / "README.md").read_text(), re.S)
    if not script:
        print("the README has no script after its marker", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory() as folder:
        readme = Path(folder) / "readme_script.py"
        readme.write_text(script.group(1))
        clean = mypy(program, "kestrix", "examples", str(readme))
        if clean.returncode != 0:
            print("mypy is not clean on the package, the examples and the README script:\n" + clean.stdout + clean.stderr)
            return 1
        wrong = Path(folder) / "wrong.py"
        wrong.write_text(WRONG)
        flagged = mypy(program, str(wrong)).stdout
        missing = [(line, words) for line, words in WRONG_ERRORS if f"wrong.py:{line}: error: {words}" not in flagged]
        if missing:
            print(f"mypy did not flag {missing}; it said:\n{flagged}")
            return 1
    print("mypy: clean, and wrong values flagged")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "mypy"))
