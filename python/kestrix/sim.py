"""The broker simulator, ``kestrix-sim``, run in a subprocess on free loopback ports.

::

    with Simulator() as sim, Engine() as engine:
        engine.login("demo", "demo", **sim.servers).check()
        sim.set_price("FUTA", "4480.00")      # needs a kestrix-sim with a control port

The program is looked for in the ``KESTRIX_SIM`` environment variable, then
beside the installed library, then on the PATH. When it has a control port
(``--control``), every control command is a method here; without one those
methods raise :class:`SimulatorError`.
"""

from __future__ import annotations

import ctypes
import os
import re
import signal
import socket
import subprocess
import sys
import threading
from typing import TextIO, TypedDict

from kestrix import _programs

_PORTS_LINE = re.compile(r"SSM 127\.0\.0\.1:(\d+), ITS 127\.0\.0\.1:(\d+), curr 127\.0\.0\.1:(\d+)"
                         r"(?:, \w+ mode)?(?:, control 127\.0\.0\.1:(\d+))?")
_START_SECONDS = 10.0


def _ends_with_this_process():
    """What the child runs before the program: on Linux it gets SIGTERM when this process ends, even by a crash.

    None elsewhere, and when started from another thread than the main one:
    the signal comes when the thread that started the child ends.
    """
    if not sys.platform.startswith("linux") or threading.current_thread() is not threading.main_thread():
        return None
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        prctl = libc.prctl
    except (OSError, AttributeError):
        return None
    parent = os.getpid()
    pr_set_pdeathsig = 1

    def arrange() -> None:
        prctl(pr_set_pdeathsig, signal.SIGTERM, 0, 0, 0)
        if os.getppid() != parent:  # ended already, before the signal was arranged
            os._exit(1)

    return arrange


class SimulatorError(Exception):
    """The simulator did not start, or a control command failed (the simulator's reason)."""


def find_program() -> str:
    """The kestrix-sim program to run."""
    try:
        return _programs.find_program("kestrix-sim", "KESTRIX_SIM")
    except FileNotFoundError as error:
        raise SimulatorError(str(error)) from None


class Servers(TypedDict):
    """A simulator's ports, as Engine.login's keyword arguments."""

    ssm_port: int
    its_port: int
    curr_port: int


class Simulator:
    """One kestrix-sim process: SSM, ITS and curr servers (and its control port when it has one).

    Prices move only on command unless ``tick_ms`` is given. Stopped on exit
    from a ``with`` block, by ``stop()``, or when the object goes away; on
    Linux also when the interpreter ends without stopping it (a crash, a
    kill), if it was started on the main thread.
    """

    def __init__(self, *, program: str | None = None, seed: int = 1, tick_ms: int = 0,
                 clock: str | None = "20240102090000", accounts: list[str] | None = None, control: bool = True,
                 extra_args: list[str] | None = None) -> None:
        """clock: the hand-set start of the simulator's clock (YYYYMMDDHHMMSS), None for the local time;
        accounts: ``user:password:account[:CCY,...]`` entries replacing the demo users."""
        self.program = program or find_program()
        self._args = ["--ssm-port", "0", "--its-port", "0", "--curr-port", "0", "--seed", str(seed),
                      "--tick-ms", str(tick_ms)]
        if clock is not None:
            self._args += ["--clock", clock]
        for entry in accounts or []:
            self._args += ["--account", entry]
        self._args += extra_args or []
        self._want_control = control
        self._process: subprocess.Popen[str] | None = None
        self._control: socket.socket | None = None
        self._reader: TextIO | None = None
        self._lock = threading.Lock()  # one control command at a time
        self.ssm_port = self.its_port = self.curr_port = 0
        self.control_port = 0

    # ---- lifecycle ----

    def has_control(self) -> bool:
        """Whether the program offers a control port."""
        help_text = subprocess.run([self.program, "--help"], capture_output=True, text=True, timeout=10).stdout
        return "--control" in help_text

    def start(self) -> "Simulator":
        """Starts the program and reads the ports it chose."""
        args = [self.program, *self._args]
        if self._want_control and self.has_control():
            args += ["--control", "0"]
        self._process = subprocess.Popen(args, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True,
                                         preexec_fn=_ends_with_this_process())
        line: list[str] = []
        output = self._process.stdout
        assert output is not None
        read_line = output.readline
        reader = threading.Thread(target=lambda: line.append(read_line()), daemon=True)
        reader.start()
        reader.join(_START_SECONDS)
        match = _PORTS_LINE.search(line[0]) if line else None
        if not match:
            self.stop()
            raise SimulatorError(f"kestrix-sim did not report its ports: {line[0] if line else '(nothing)'}")
        self.ssm_port, self.its_port, self.curr_port = (int(match.group(i)) for i in (1, 2, 3))
        if match.group(4):
            self.control_port = int(match.group(4))
            self._control = socket.create_connection(("127.0.0.1", self.control_port), timeout=10)
            self._reader = self._control.makefile("r", encoding="utf-8", newline="\n")
        # Whatever it prints later must not fill the pipe and stall it.
        threading.Thread(target=output.read, daemon=True).start()
        return self

    def stop(self) -> None:
        """Stops the program (SIGTERM, then SIGKILL after 5 s)."""
        if self._control is not None:
            if self._reader is not None:
                self._reader.close()
            self._control.close()
            self._control = None
        if self._process is not None:
            self._process.terminate()
            try:
                self._process.wait(5)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
            self._process = None

    def __enter__(self) -> "Simulator":
        return self.start() if self._process is None else self

    def __exit__(self, *exc: object) -> None:
        self.stop()

    def __del__(self) -> None:
        try:
            self.stop()
        except Exception:
            pass

    @property
    def servers(self) -> Servers:
        """The ports as Engine.login's keyword arguments."""
        return {"ssm_port": self.ssm_port, "its_port": self.its_port, "curr_port": self.curr_port}

    # ---- the control port ----

    def command(self, line: str) -> str:
        """Runs one control command; its result (after "ok"), or SimulatorError with the reason."""
        if "\n" in line or "\r" in line:
            raise ValueError("a control command is one line")
        if self._control is None or self._reader is None:
            raise SimulatorError("this kestrix-sim has no control port")
        with self._lock:
            self._control.sendall(line.encode("utf-8") + b"\n")
            answer = self._reader.readline().rstrip("\n")
        if answer == "ok" or answer.startswith("ok "):
            return answer[3:]
        raise SimulatorError(answer[6:] if answer.startswith("error ") else f"no answer to {line!r}: {answer!r}")

    def price(self, contract: str) -> str:
        """The last price of a contract."""
        return self.command(f"price {contract}")

    def set_price(self, contract: str, price: str) -> str:
        """Sets the last price; working orders it reaches fill."""
        return self.command(f"price {contract} {price}")

    def move(self, contract: str, ticks: int) -> str:
        """Moves the last price by whole ticks."""
        return self.command(f"move {contract} {ticks:+d}")

    def step(self, steps: int = 1) -> None:
        """Steps of the seeded random walk."""
        self.command(f"step {steps}")

    def liquidity(self, contract: str, lots: int) -> None:
        """At most this many lots per order and market event (0 = no cap)."""
        self.command(f"liquidity {contract} {lots}")

    def clock(self, stamp: str) -> str:
        """Hand-sets the clock (YYYYMMDDHHMMSS)."""
        return self.command(f"clock {stamp}")

    def advance(self, seconds: int) -> str:
        """Moves the hand-set clock forward."""
        return self.command(f"advance {seconds}")

    def fill(self, order_no: str, lots: int | None = None, price: str | None = None) -> tuple[str, str]:
        """Fills a live order now; its status and filled quantity."""
        args = " ".join(str(a) for a in (order_no, lots, price) if a is not None)
        status, filled = self.command(f"fill {args}").split()
        return status, filled

    def cancel(self, order_no: str) -> str:
        """Cancels a live order as the broker would; its status."""
        return self.command(f"cancel {order_no}")

    def status(self, order_no: str) -> tuple[str, str, str]:
        """An order's status, filled quantity and quantity."""
        status, filled, quantity = self.command(f"status {order_no}").split()
        return status, filled, quantity

    def orders(self, account: str) -> list[str]:
        """An account's order numbers, in order of arrival."""
        return self.command(f"orders {account}").split()

    def position(self, account: str, contract: str) -> int:
        """An account's net position in a contract."""
        return int(self.command(f"position {account} {contract}"))

    def credit_check(self, on: bool | None = None) -> bool:
        """Whether orders that cost more than the trading limit are refused (code 147); sets it when given."""
        word = "" if on is None else (" on" if on else " off")
        return self.command(f"credit-check{word}") == "on"

    def max_order(self, lots: int | None = None) -> int:
        """The most lots one order may carry (code 148; 0 = no maximum); sets it when given."""
        return int(self.command("max-order" if lots is None else f"max-order {lots}"))

    def position_limit(self, contract: str, lots: int | None = None) -> int:
        """The largest net position an order may reach in a contract (code 149; 0 = none); sets it when given."""
        return int(self.command(f"position-limit {contract}" if lots is None else f"position-limit {contract} {lots}"))

    def kick(self, user: str) -> None:
        """Ends a user's session as a second login would."""
        self.command(f"kick {user}")

    def connections(self, server: str) -> int:
        """Open client connections of a server ("ssm", "its", "curr")."""
        return int(self.command(f"connections {server}"))

    def close_connections(self, server: str) -> int:
        """Closes every connection of a server now."""
        return int(self.command(f"close {server}"))

    def reset_connections(self, server: str) -> int:
        """Resets every connection of a server now."""
        return int(self.command(f"reset {server}"))

    def delay(self, server: str, ms: int) -> None:
        """Holds every reply of a server back for ms."""
        self.command(f"delay {server} {ms}")

    def pause(self, server: str) -> None:
        """Holds every reply and push of a server until resume()."""
        self.command(f"pause {server}")

    def resume(self, server: str) -> None:
        """Sends what pause() held, then goes on."""
        self.command(f"resume {server}")

    def mute(self, server: str) -> None:
        """Requests are recorded but not answered; pushes are dropped."""
        self.command(f"mute {server}")

    def unmute(self, server: str) -> None:
        """Back to answering."""
        self.command(f"unmute {server}")

    def fail(self, server: str, code: int, verb: str = "*", text: str = "") -> None:
        """The next request with that verb gets error code (a rejected-order image for orders)."""
        self.command(" ".join(part for part in ("fail", server, str(code), verb, text) if part))

    def send(self, server: str, text: str) -> None:
        """Messages as the server sends them, to every connection."""
        self.command(f"send {server} {text}")

    def clear(self, server: str) -> None:
        """Ends every fault of a server."""
        self.command(f"clear {server}")

    def received(self, server: str, prefix: str = "") -> int:
        """How many request lines the server kept that start with prefix."""
        return int(self.command(f"received {server} {prefix}".rstrip()).split(" ", 1)[0])

    def clear_traffic(self) -> None:
        """Forgets the kept request lines and messages."""
        self.command("clear-traffic")

    def restart(self, ms: int = 0) -> None:
        """Drops every client and listens again on the same ports after ms; state is kept."""
        self.command(f"restart {ms}")
