"""The values requests carry and records hold: the vocabularies of sides, statuses and order types (and which
record columns read as them), and the one rule for each kind of field.

- Quantities are ints (a text of digits is taken too, as older scripts gave it).
- Prices take ``Decimal``, ``int``, ``float`` or ``str`` and go out as the exact decimal text of the value:
  ``Decimal("4480.50")`` as ``4480.50``, ``4480`` as ``4480``, ``4480.5`` as ``4480.5`` (a float's shortest
  text, never its binary expansion), a text as it is.
- Other number fields are ints, other text fields ``str``.
"""

from __future__ import annotations

import dataclasses
import enum
import math
from decimal import Decimal
from typing import Any, ClassVar


class Side(enum.StrEnum):
    """The side of an order (tag 11)."""

    BUY = "0"
    SELL = "1"


class OrderStatus(enum.StrEnum):
    """An order's status (tag 5)."""

    WAITING = "0"
    """Not yet working: a stop, a time-triggered order, an OCO or OAO leg not released."""
    WORKING = "1"
    PARTLY_FILLED = "2"
    FILLED = "3"
    CANCELLED = "4"
    EXPIRED = "5"
    REJECTED = "6"

    @property
    def live(self) -> bool:
        """Whether the server may still fill the order (waiting, working, partly filled)."""
        return self in (OrderStatus.WAITING, OrderStatus.WORKING, OrderStatus.PARTLY_FILLED)


COLUMN_VOCABULARIES: dict[str, type[enum.StrEnum]] = {"status": OrderStatus, "side": Side}
"""Record columns whose texts have a vocabulary: a known text reads as its member (still a ``str``), another
stays as it came."""


class OrderType(enum.IntEnum):
    """An order's type (tag 40)."""

    MARKET = 1
    LIMIT = 2


class Action:
    """Base of the request classes: ``TYPE`` names the request type."""

    TYPE: ClassVar[int]

    def fields(self) -> dict[str, Any]:
        """The fields that are set (non-empty texts, non-zero numbers), as given."""
        return {f.name: getattr(self, f.name) for f in dataclasses.fields(self)  # type: ignore[arg-type]
                if _is_set(getattr(self, f.name))}


def _is_set(value: object) -> bool:
    if isinstance(value, (Decimal, float)):
        return True  # a price of 0 is a price
    return bool(value)


def price_text(name: str, value: object) -> str:
    """The exact text a price field sends; TypeError or ValueError for a value that is no price."""
    if isinstance(value, bool) or not isinstance(value, (Decimal, int, float, str)):
        raise TypeError(f"field {name!r} takes a price (Decimal, int, float or str), not {type(value).__name__}")
    if isinstance(value, str):
        return value
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        if not math.isfinite(value):
            raise ValueError(f"field {name!r}: {value} is no price")
        value = Decimal(repr(value))
    if not value.is_finite():
        raise ValueError(f"field {name!r}: {value} is no price")
    return format(value, "f")


def quantity_int(name: str, value: object) -> int:
    """A quantity as an int; TypeError or ValueError for a value that is no whole quantity."""
    if isinstance(value, bool) or not isinstance(value, (int, str)):
        raise TypeError(f"field {name!r} takes an int quantity, not {type(value).__name__}")
    if isinstance(value, int):
        return value
    if value == "":
        return 0
    try:
        return int(value, 10)
    except ValueError:
        raise ValueError(f"field {name!r}: {value!r} is not a whole quantity") from None


def is_quantity(name: str) -> bool:
    return name == "quantity" or name.endswith("_quantity")


def is_price(name: str) -> bool:
    return name == "price" or name.endswith("_price")


def is_side(name: str) -> bool:
    return name == "side" or name.endswith("_side")
