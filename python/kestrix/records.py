"""Snapshot rows as frozen dataclasses, one class per kind of row.

The classes are written out in ``kestrix._generated`` from the C interface's
own list of each record family's columns, so a column added to the library
appears there when the package is built again. Values stay text as the
servers sent them (an order's ``status`` is an :class:`OrderStatus` and its
``side`` a :class:`Side`, both ``str``); columns the library computes as
numbers (the position summaries' amounts and average price) are ``float``.
"""

from __future__ import annotations

from kestrix import _generated
from kestrix._generated import *  # noqa: F401,F403 - the record classes
from kestrix._generated import RECORD_CLASSES, ColumnType, Family
from kestrix._native import lib, text
from kestrix._values import OrderStatus, Side


def library_columns(code: int) -> list[tuple[str, type]]:
    """A family's columns in the library's order, each with its Python type (text and counts stay str)."""
    count = lib.kx_family_column_count(code)
    if count < 0:
        raise ImportError(f"libkestrix has no record family {code}: it is older than this package")
    return [(text(lib.kx_family_column_name(code, i)),
             float if lib.kx_family_column_type(code, i) == ColumnType.NUMBER else str) for i in range(count)]


__all__ = ["OrderStatus", "Side", "library_columns"]
__all__ += _generated.__all__
