"""Snapshots as tables: typed records and pandas DataFrames.

A snapshot (``Engine.snapshot`` and every family's call, ``orders()``,
``positions()``, ...) is a :class:`Snapshot`: the list of its rows, and
beside it the family's columns with their types, so it turns into a table
even when it holds no row.

Each column's type comes from the library's family table
(``kx_family_column_type``: text, a number the library computed, a count)
read by the package's one rule for values (``kestrix._values``):

==================  ===============================  ===================
column              ``to_records()``                 ``to_dataframe()``
==================  ===============================  ===================
a computed number   ``float``                        ``float64``
a count             ``int``                          ``Int64``
a quantity          ``int`` (``None`` when empty)    ``Int64``
a price             ``Decimal`` (``None`` if empty)  ``float64``
status, side        its enum, or the text as it came ``object``
any other           ``str``                          ``object``
==================  ===============================  ===================

A cell that is no value of its column's kind reads as missing (``None``,
``<NA>``, ``NaN``); the rows keep every text as it came. A DataFrame holds
prices as floats, since pandas has no decimal type that computes: take
``to_records()`` for exact prices.

pandas is optional: ``to_dataframe`` imports it when called and raises
ImportError naming the package when it is missing.
"""

from __future__ import annotations

import dataclasses
import enum
import importlib
from collections.abc import Iterable
from decimal import Decimal, InvalidOperation
from typing import Any, Callable, Generic, TypeVar

from kestrix._generated import ColumnType, Family
from kestrix._native import lib, text
from kestrix._values import COLUMN_VOCABULARIES, is_price, is_quantity

Row = TypeVar("Row")


class Kind(enum.Enum):
    """What a column holds once typed."""

    NUMBER = "number"
    COUNT = "count"
    QUANTITY = "quantity"
    PRICE = "price"
    VOCABULARY = "vocabulary"
    TEXT = "text"

    @property
    def dtype(self) -> str:
        """The column's pandas dtype."""
        return _DTYPES[self]


_DTYPES = {Kind.NUMBER: "float64", Kind.COUNT: "Int64", Kind.QUANTITY: "Int64", Kind.PRICE: "float64",
           Kind.VOCABULARY: "object", Kind.TEXT: "object"}


def column_kind(name: str, column_type: int) -> Kind:
    """A column's kind: the library's type first, then the value rule of its name."""
    if column_type == ColumnType.NUMBER:
        return Kind.NUMBER
    if column_type == ColumnType.COUNT:
        return Kind.COUNT
    if name in COLUMN_VOCABULARIES:
        return Kind.VOCABULARY
    if is_quantity(name):
        return Kind.QUANTITY
    if is_price(name):
        return Kind.PRICE
    return Kind.TEXT


@dataclasses.dataclass(frozen=True)
class Column:
    """One column of a family: its name as snapshots give it, the library's type and its kind."""

    name: str
    type: ColumnType
    kind: Kind


_COLUMNS: dict[Family, tuple[Column, ...]] = {}  # by family; two threads that fill one in write the same value


def family_columns(family: Family) -> tuple[Column, ...]:
    """A family's columns in the library's order."""
    found = _COLUMNS.get(family)
    if found is None:
        code = int(family)
        count = lib.kx_family_column_count(code)
        if count < 0:
            raise ValueError(f"libkestrix has no record family {code}")
        made = []
        for index in range(count):
            name = text(lib.kx_family_column_name(code, index))
            column_type = ColumnType(lib.kx_family_column_type(code, index))
            made.append(Column(name, column_type, column_kind(name, column_type)))
        found = _COLUMNS[family] = tuple(made)
    return found


def _whole(value: Any) -> int | None:
    if isinstance(value, int):
        return value
    try:
        number = Decimal(str(value).strip())
    except InvalidOperation:
        return None
    return int(number) if number.is_finite() and number == number.to_integral_value() else None


def _decimal(value: Any) -> Decimal | None:
    try:
        number = Decimal(str(value).strip())
    except InvalidOperation:
        return None
    return number if number.is_finite() else None


def _float(value: Any) -> float | None:
    try:
        return float(value)
    except (TypeError, ValueError):
        return None


def _as_is(value: Any) -> Any:
    return value


_READERS: dict[Kind, Callable[[Any], Any]] = {
    Kind.NUMBER: _float,
    Kind.COUNT: _whole,
    Kind.QUANTITY: _whole,
    Kind.PRICE: _decimal,
    Kind.VOCABULARY: _as_is,
    Kind.TEXT: _as_is,
}


class Snapshot(list[Row], Generic[Row]):
    """A copy of a record family: the list of its rows, with the family's columns beside it.

    It is a ``list`` (indexing, ``len``, comparing with a list all as before),
    with ``family``, ``columns``, ``to_records()`` and ``to_dataframe()``.
    """

    def __init__(self, family: Family, rows: Iterable[Row] = ()) -> None:
        super().__init__(rows)
        self.family = Family(family)

    @property
    def columns(self) -> tuple[Column, ...]:
        """The family's columns, in the library's order."""
        return family_columns(self.family)

    def _typed_columns(self) -> dict[str, list[Any]]:
        typed: dict[str, list[Any]] = {}
        for column in self.columns:
            read = _READERS[column.kind]
            cells = [getattr(row, column.name) for row in self]
            # An empty text is a missing value for every kind but text.
            typed[column.name] = [None if cell == "" and column.kind is not Kind.TEXT else read(cell)
                                  for cell in cells]
        return typed

    def to_records(self) -> list[dict[str, Any]]:
        """One dict a row, column name to typed value (see the module's table)."""
        typed = self._typed_columns()
        return [{name: values[i] for name, values in typed.items()} for i in range(len(self))]

    def to_dataframe(self) -> Any:
        """A pandas DataFrame of the rows with each column's dtype; an empty family gives its columns, no row.

        Raises ImportError when pandas is not installed.
        """
        try:
            pandas = importlib.import_module("pandas")
        except ImportError as error:
            raise ImportError("to_dataframe needs pandas, which is not installed: install it with "
                              "'apt-get install python3-pandas' (Debian) or 'pip install pandas'") from error
        typed = self._typed_columns()
        series = {}
        for column in self.columns:
            values = typed[column.name]
            if column.kind is Kind.PRICE:
                values = [None if value is None else float(value) for value in values]
            elif column.kind is Kind.VOCABULARY:
                values = [None if value is None else str(value) for value in values]
            series[column.name] = pandas.Series(values, dtype=column.kind.dtype)
        return pandas.DataFrame(series, columns=[column.name for column in self.columns])


__all__ = ["Column", "Kind", "Snapshot", "column_kind", "family_columns"]
