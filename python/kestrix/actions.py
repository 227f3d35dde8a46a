"""Requests as small dataclasses, one per request type.

The classes are written out in ``kestrix._generated`` from the C interface's
own list of each type's fields (names, and whether each is a number), so a
field added to the library appears there when the package is built again.
One rule for values (``kestrix._values``): quantities are ``int``, prices take
``Decimal``, ``int``, ``float`` or ``str`` and go out as the exact decimal text
of the value, sides are :class:`Side`, order types :class:`OrderType`, other
text fields ``str`` and number fields ``int``. An empty text or a 0 leaves the
field as the engine's default. Fields the engine fills from the answer
(error_code, error_text, session results) are not among them.

The same requests can be given as a type and keyword arguments instead::

    engine.call(AddOrder(contract="FUTA", side=Side.BUY, quantity=1, price=Decimal("4480.00"), account="DEMO001"))
    engine.call(ActionType.ADD_ORDER, contract="FUTA", side="0", quantity=1, price="4480.00")
"""

from __future__ import annotations

import threading
from typing import Optional

from kestrix import _generated
from kestrix._generated import *  # noqa: F401,F403 - the request classes
from kestrix._generated import REQUEST_CLASSES, ActionType, FieldFlag, PriceLike
from kestrix._native import lib, text
from kestrix._values import Action, OrderType, Side

ACTION_CLASSES: dict[ActionType, type[Action]] = REQUEST_CLASSES
"""The dataclass of each request type (login and logout have calls of their own)."""

_LIBRARY_TABLES: dict[int, Optional[tuple[tuple[str, int], ...]]] = {}
_LIBRARY_TABLES_LOCK = threading.Lock()


def _library_table(code: int) -> Optional[tuple[tuple[str, int], ...]]:
    """Every field of a request type in the library's order, with its kx_field_flag bits; None when the
    library has no such type. Asked of the library once per type."""
    with _LIBRARY_TABLES_LOCK:
        if code not in _LIBRARY_TABLES:
            count = lib.kx_action_field_count(code)
            _LIBRARY_TABLES[code] = None if count < 0 else tuple(
                (text(lib.kx_action_field_name(code, index)), lib.kx_action_field_flags(code, index))
                for index in range(count))
        return _LIBRARY_TABLES[code]


def library_fields(code: int) -> list[tuple[str, type]]:
    """The fields the host sets for a request type, in the library's order, each with the C type (int or str)."""
    table = _library_table(code)
    if table is None:
        raise ImportError(f"libkestrix has no request type {code}: it is older than this package")
    return [(name, int if flags & FieldFlag.NUMBER else str) for name, flags in table
            if flags & FieldFlag.RESULT == 0]


def field_kinds(code: int) -> Optional[dict[str, bool]]:
    """Every field kx_action_set takes for a request type (those the engine fills from the answer too),
    each with whether it is a number; None when the library has no such type."""
    table = _library_table(code)
    return None if table is None else {name: flags & FieldFlag.NUMBER != 0 for name, flags in table}


__all__ = ["ACTION_CLASSES", "Action", "OrderType", "Side", "field_kinds", "library_fields"]
__all__ += _generated.__all__
