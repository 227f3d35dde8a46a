"""Requests as small dataclasses, one per request type.

The classes are made when the package is imported, from the C interface's
own list of each type's fields (names, and whether each is a number), so a
field added to the library appears here by itself; the table below only names
the classes. Text fields are ``str`` and number fields ``int``; an empty text
or a 0 leaves the field as the engine's default. Fields the engine fills from
the answer (error_code, error_text, session results) are not among them.

The same requests can be given as a type and keyword arguments instead::

    engine.call(AddOrder(contract="FUTA", side="0", quantity="1", price="4480.00", account="DEMO001"))
    engine.call(ActionType.ADD_ORDER, contract="FUTA", side="0", quantity="1", price="4480.00")
"""

from __future__ import annotations

import dataclasses
import enum
import threading
from typing import ClassVar, NamedTuple, Optional

from kestrix._native import lib, text

_FIELD_NUMBER = 1  # kx_field_flag
_FIELD_RESULT = 2


class _Row(NamedTuple):
    type_name: str  # the ActionType member
    code: int  # the engine's action type code
    cls: Optional[str]  # the dataclass, None for types with calls of their own
    base: Optional[str]  # a class it extends (its fields come first), None for Action
    doc: str


_TYPES = [
    _Row("LOGIN", 1, None, None, "Engine.login"),
    _Row("VERIFY", 2, "Verify", None, "Verifies a session on the SSM server."),
    _Row("ITS_VERIFY", 3, "ItsVerify", None, "Verifies a session on the ITS server."),
    _Row("LOGOUT", 4, None, None, "Engine.logout"),
    _Row("CHECK_PASSWORD", 5, "CheckPassword", None, "Checks a password."),
    _Row("CHANGE_PASSWORD", 6, "ChangePassword", None, "Changes the password; answered by the password reply."),
    _Row("QUERY_ACCOUNT", 7, "QueryAccount", None, "The account summary and its currencies."),
    _Row("QUERY_POSITION", 8, "QueryPosition", None, "Open positions."),
    _Row("QUERY_HISTORY", 9, "QueryHistory", None, "Finished orders."),
    _Row("CUSTOM_QUERY", 10, "CustomQuery", None,
         "query_kind 1: the margin ratio of contract; 2: account information of account."),
    _Row("QUERY_SUB_ORDER", 11, "QuerySubOrder", None,
         "Working orders, as order images; answered by the first of them (an error when none works)."),
    _Row("QUERY_TRADE", 12, "QueryTrade", None, "Fills."),
    _Row("QUERY_MONEY_VOUCHER", 13, "QueryMoneyVoucher", None, "Money vouchers."),
    _Row("CALC_ORDER", 18, "CalcOrder", None, "The margin and commission an order would take; side 0 buy, 1 sell."),
    _Row("ADD_ORDER", 19, "AddOrder", None,
         'A new order; side "0" buy, "1" sell; order_type 1 market, 2 limit. Contract, side and quantity are '
         "needed."),
    _Row("ADD_ORDER_41", 20, "AddOrder41", "AddOrder", "A new order with tag 41."),
    _Row("CANCEL_ORDER", 21, "CancelOrder", None, "Cancels a working order."),
    _Row("CHANGE_ORDER", 22, "ChangeOrder", None, "Changes a working order's price and quantity."),
    _Row("ADD_TTS_ORDER", 24, "TtsOrder", None, "An order working from act_date/act_time until end_date/end_time."),
    _Row("ADD_STOP_ORDER", 25, "StopOrder", None,
         'A stop order: activation at act_price, stop_dir "0" up, "1" down; toler widens the limit.'),
    _Row("ADD_OAO_ORDER", 26, "OaoOrder", None, "Three legs: legs 2 and 3 work once leg 1 has filled."),
    _Row("ADD_OCO_ORDER", 27, "OcoOrder", None, "A limit order and a stop order, one cancelling the other."),
    _Row("ADD_OAO_STOP_ORDER", 28, "OaoStopOrder", None, "An OAO chain of stop legs."),
    _Row("ADD_STOP_ORDER_2", 29, "StopOrder2", "StopOrder", "A stop order with its own execution price."),
    _Row("BOD_DATA", 30, "BodData", None, "Beginning-of-day positions."),
    _Row("PLAIN_QUERY_ACCOUNT", 31, "PlainQueryAccount", None,
         "The account summary, without the curr server check."),
    _Row("DDS_OPEN", 100, "DdsOpen", None, "Opens a data stream."),
    _Row("PING", 101, "Ping", None, "Keeps the ITS connection alive; not answered."),
    _Row("ITS_VERIFY_SESSION", 102, "ItsVerifySession", None, "Verifies the ITS session."),
]
"""The request types: the one place a new type is named."""

ActionType = enum.IntEnum("ActionType", [(row.type_name, row.code) for row in _TYPES], module=__name__)
ActionType.__doc__ = "Request types; the numbers are the engine's action type codes."


class Action:
    """Base of the request dataclasses: ``TYPE`` names the request type."""

    TYPE: ClassVar[ActionType]

    def fields(self) -> dict[str, str | int]:
        """The fields that are set (non-empty texts, non-zero numbers)."""
        return {f.name: getattr(self, f.name) for f in dataclasses.fields(self) if getattr(self, f.name)}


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
    """The fields the host sets for a request type, in the library's order, each with its Python type."""
    table = _library_table(code)
    if table is None:
        raise ImportError(f"libkestrix has no request type {code}: it is older than this package")
    return [(name, int if flags & _FIELD_NUMBER else str) for name, flags in table if flags & _FIELD_RESULT == 0]


def field_kinds(code: int) -> Optional[dict[str, bool]]:
    """Every field kx_action_set takes for a request type (those the engine fills from the answer too),
    each with whether it is a number; None when the library has no such type."""
    table = _library_table(code)
    return None if table is None else {name: flags & _FIELD_NUMBER != 0 for name, flags in table}


def _make(row: _Row, made: dict[str, type]) -> type:
    base = made[row.base] if row.base else Action
    inherited = {f.name for f in dataclasses.fields(base)} if row.base else set()
    fields = [(name, kind, dataclasses.field(default=kind()))
              for name, kind in library_fields(row.code) if name not in inherited]
    return dataclasses.make_dataclass(row.cls, fields, bases=(base,),
                                      namespace={"TYPE": ActionType[row.type_name], "__doc__": row.doc,
                                                 "__module__": __name__})


def _make_all() -> dict[str, type]:
    made: dict[str, type] = {}
    for row in _TYPES:
        if row.cls:
            made[row.cls] = _make(row, made)
    return made


_CLASSES = _make_all()
globals().update(_CLASSES)

ACTION_CLASSES: dict[ActionType, type[Action]] = {cls.TYPE: cls for cls in _CLASSES.values()}
"""The dataclass of each request type (login and logout have calls of their own)."""

__all__ = ["ACTION_CLASSES", "Action", "ActionType", "library_fields", *_CLASSES]
