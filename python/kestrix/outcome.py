"""How a blocking call ended, as a value, and the exceptions for those who prefer them."""

from __future__ import annotations

from dataclasses import dataclass, field

from kestrix._generated import Outcome, Refusal


def _words(name: str) -> str:
    return name.lower().replace("_", " ")


class KestrixError(Exception):
    """Base of every error the package raises."""


class BadValueError(KestrixError, ValueError):
    """A field value the request line cannot carry (a '|', CR, LF or NUL, too long, not a number)."""


class UnknownFieldError(KestrixError, TypeError):
    """A field the action type does not have."""


class CallError(KestrixError):
    """A blocking call that did not end with the answer; ``result`` says how it ended."""

    def __init__(self, result: "CallResult") -> None:
        kind = _words(result.outcome.name)
        if result.refusal is not Refusal.NONE:
            kind = f"{kind} ({_words(result.refusal.name)})"
        detail = " ".join(part for part in (result.code, result.text) if part)
        super().__init__(f"{kind}: {detail}" if detail else kind)
        self.result = result


class RejectedError(CallError):
    """The server rejected the order (``result.code``, ``result.text``)."""


class ServerError(CallError):
    """The server answered with an error (``result.code``, ``result.text``)."""


class NoAnswerError(CallError, TimeoutError):
    """The request went out and no answer came within the time limit."""


class RefusedError(CallError):
    """Nothing was sent: ``result.refusal`` says why, ``result.text`` in words."""


class OfflineError(CallError, ConnectionError):
    """Nothing was sent: the SSM or ITS server is not online."""


class StoppedError(CallError):
    """The engine is not started, or was stopped during the call."""


class PartialError(CallError):
    """A paged query's last page did not come in time: ``result.text`` says how many rows did."""


_ERRORS: dict[Outcome, type[CallError]] = {
    Outcome.REJECTED: RejectedError,
    Outcome.SERVER_ERROR: ServerError,
    Outcome.NO_ANSWER: NoAnswerError,
    Outcome.REFUSED: RefusedError,
    Outcome.OFFLINE: OfflineError,
    Outcome.STOPPED: StoppedError,
    Outcome.PARTIAL: PartialError,
}


@dataclass(frozen=True)
class CallResult:
    """A blocking call's outcome with its details.

    ``code`` and ``text`` are the server's error code and text (rejected, server
    error) or why nothing was sent; ``orders`` the number of each order a new
    order created (one per leg), or of the order a change or cancel answered;
    ``refusal`` why nothing was sent, for a refused call (``NOT_STARTED`` also
    for a call on an engine not started, whose outcome is ``STOPPED``);
    ``elapsed_ms`` how long the call took.
    """

    outcome: Outcome
    code: str = ""
    text: str = ""
    orders: list[str] = field(default_factory=list)
    refusal: Refusal = Refusal.NONE
    elapsed_ms: int = 0

    @property
    def ok(self) -> bool:
        """True when the call was answered."""
        return self.outcome is Outcome.ANSWERED

    def check(self) -> "CallResult":
        """Returns self when answered; raises the outcome's :class:`CallError` otherwise."""
        if not self.ok:
            raise _ERRORS[self.outcome](self)
        return self
