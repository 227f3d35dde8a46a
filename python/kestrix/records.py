"""Snapshot rows as frozen dataclasses, one class per kind of row.

The classes are written out in ``kestrix._generated`` from the C interface's
own list of each record family's columns, so a column added to the library
appears there when the package is built again. Values stay text as the
servers sent them (an order's ``status`` is an :class:`OrderStatus` and its
``side`` a :class:`Side`, both ``str``); columns the library computes as
numbers (the position summaries' amounts and average price) are ``float``.
"""

from __future__ import annotations

import dataclasses
from collections.abc import Mapping
from typing import Any, TypeVar

from kestrix import _generated
from kestrix._generated import *  # noqa: F401,F403 - the record classes
from kestrix._generated import RECORD_CLASSES, ColumnType, Family
from kestrix._values import COLUMN_VOCABULARIES, OrderStatus, Side
from kestrix.tables import family_columns

Row = TypeVar("Row")


_Readings = tuple[frozenset[str], dict[str, dict[str, Any]]]
_READINGS: dict[type, _Readings] = {}  # by row class; two threads that fill one in write the same value


def _readings(cls: type) -> _Readings:
    """A row class's float fields, and its fields with a vocabulary, each with its members by text."""
    found = _READINGS.get(cls)
    if found is None:
        fields = dataclasses.fields(cls)
        floats = frozenset(f.name for f in fields if f.type in ("float", float))
        vocabularies = {f.name: {member.value: member for member in COLUMN_VOCABULARIES[f.name]}
                        for f in fields if f.name in COLUMN_VOCABULARIES}
        found = _READINGS[cls] = (floats, vocabularies)
    return found


def make_row(cls: type[Row], values: Mapping[str, Any]) -> Row:
    """A record of a row class from its cells as the library gives them (a snapshot's, or a replay's):
    the columns the library computes as numbers become float, a status or side its member (a text that is no
    member stays as it came), every other cell stays as it is."""
    floats, vocabularies = _readings(cls)
    made: dict[str, Any] = {}
    for name, value in values.items():
        if name in floats:
            value = float(value)
        elif name in vocabularies:
            value = vocabularies[name].get(value, value)
        made[name] = value
    return cls(**made)


def library_columns(code: int) -> list[tuple[str, type]]:
    """A family's columns in the library's order, each with its Python type (text and counts stay str)."""
    try:
        columns = family_columns(Family(code))
    except ValueError as missing:  # no such family, in this package or in the library
        raise ImportError(f"libkestrix has no record family {code}: it is older than this package") from missing
    return [(column.name, float if column.type == ColumnType.NUMBER else str) for column in columns]


__all__ = ["OrderStatus", "Side", "library_columns", "make_row"]
__all__ += _generated.__all__
