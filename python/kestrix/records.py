"""Snapshot rows as dataclasses, one class per kind of row.

The classes are made when the package is imported, from the C interface's
own list of each record family's columns, so a column added to the library
appears here by itself; the table below only names the classes. Values stay
text as the servers sent them; columns the library computes as numbers (the
position summaries' amounts and average price) are ``float``.
"""

from __future__ import annotations

import dataclasses
import enum
from typing import NamedTuple

from kestrix._native import lib, text

_COLUMN_NUMBER = 1  # kx_column_type; text and counts stay str


class _Row(NamedTuple):
    family: str  # the Family member
    code: int  # kx_family
    cls: str  # the row class; families with the same columns share one
    doc: str


_FAMILIES = [
    _Row("ORDERS", 1, "Order",
         'One order of the book; status "0" waiting, "1" working, "2" partly filled, "3" filled, "4" cancelled, "5" expired, "6" rejected.'),
    _Row("WORKING_ORDERS", 2, "Order", ""),
    _Row("FINISHED_ORDERS", 3, "Order", ""),
    _Row("POSITIONS", 4, "Position", "One open position (also a beginning-of-day position)."),
    _Row("FILLS", 5, "Fill", "One fill."),
    _Row("HISTORY", 6, "HistoryOrder", "One finished order of the history query."),
    _Row("BOD_POSITIONS", 7, "Position", ""),
    _Row("ACCOUNT", 8, "Account", "The account summary."),
    _Row("CURRENCIES", 9, "Currency", "One currency of the account."),
    _Row("SESSION", 10, "Session", "The session."),
    _Row("SESSION_ORDER_TYPES", 11, "Entry", "One key and value (the session's order types)."),
    _Row("ERRORS", 12, "LastError", "The last error a server reported."),
    _Row("REJECTED_ORDER", 13, "RejectedOrder", "The last rejected order; tag39 is the code, tag25 the text."),
    _Row("RATIOS", 14, "Ratio", "The margin ratio of a contract."),
    _Row("CALCULATION", 15, "Calculation", "The last order calculation's answer."),
    _Row("SUMMARY_WORKING", 16, "PositionSummary", "One contract's position summary."),
    _Row("SUMMARY_FILLS", 17, "PositionSummary", ""),
    _Row("LOG_STATE", 18, "LogState",
         "Where the process's logs go, the latest failure and how many records were lost."),
    _Row("LIVE_ORDERS", 19, "Order", ""),
    _Row("DONE_ORDERS", 20, "Order", ""),
    _Row("UNCONFIRMED_ORDERS", 21, "Order", ""),
]
"""The record families: the one place a new family is named."""

Family = enum.IntEnum("Family", [(row.family, row.code) for row in _FAMILIES], module=__name__)
Family.__doc__ = "Record families (``kx_family``)."


def library_columns(code: int) -> list[tuple[str, type]]:
    """A family's columns in the library's order, each with its Python type."""
    count = lib.kx_family_column_count(code)
    if count < 0:
        raise ImportError(f"libkestrix has no record family {code}: it is older than this package")
    return [(text(lib.kx_family_column_name(code, i)),
             float if lib.kx_family_column_type(code, i) == _COLUMN_NUMBER else str) for i in range(count)]


def _make_all() -> dict[str, type]:
    made: dict[str, type] = {}
    shapes: dict[str, list[tuple[str, type]]] = {}
    for row in _FAMILIES:
        columns = library_columns(row.code)
        if row.cls in made:
            if columns != shapes[row.cls]:
                raise ImportError(f"family {row.family} has other columns than {row.cls}: {columns}")
            continue
        shapes[row.cls] = columns
        made[row.cls] = dataclasses.make_dataclass(row.cls, columns, frozen=True,
                                                   namespace={"__doc__": row.doc, "__module__": __name__})
    return made


_CLASSES = _make_all()
globals().update(_CLASSES)

RECORD_CLASSES: dict[Family, type] = {Family[row.family]: _CLASSES[row.cls] for row in _FAMILIES}
"""The row class of each family."""

__all__ = ["Family", "RECORD_CLASSES", "library_columns", *_CLASSES]
