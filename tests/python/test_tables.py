"""Snapshots as tables: typed records, DataFrames with a dtype per column, empty families with their columns."""

from __future__ import annotations

import dataclasses
import sys
from decimal import Decimal

import pytest

import kestrix
from kestrix import Family
from kestrix._generated import ColumnType
from kestrix.tables import Kind, Snapshot, column_kind, family_columns

from conftest import ACCOUNT, limit_buy


@pytest.mark.parametrize("name, column_type, kind", [
    ("quantity", ColumnType.TEXT, Kind.QUANTITY),
    ("net_quantity", ColumnType.TEXT, Kind.QUANTITY),
    ("price", ColumnType.TEXT, Kind.PRICE),
    ("act_price", ColumnType.TEXT, Kind.PRICE),
    ("average_price", ColumnType.NUMBER, Kind.NUMBER),  # the library's type comes before the name's rule
    ("lost_records", ColumnType.COUNT, Kind.COUNT),
    ("status", ColumnType.TEXT, Kind.VOCABULARY),
    ("tag42", ColumnType.TEXT, Kind.TEXT),
    ("order_no", ColumnType.TEXT, Kind.TEXT),
])
def test_a_columns_kind_comes_from_the_library_type_then_its_name(name: str, column_type: ColumnType,
                                                                  kind: Kind) -> None:
    assert column_kind(name, column_type) is kind


def test_records_of_the_book_carry_typed_values(engine: kestrix.Engine) -> None:
    for lots, price in ((1, "4480.50"), (2, "4481.25"), (3, "4482")):
        engine.call(limit_buy(price=price, quantity=lots)).check()
    book = engine.orders()
    assert isinstance(book, list) and book == list(book)  # still the list it was
    records = book.to_records()
    assert [r["order_no"] for r in records] == [o.order_no for o in book]
    assert sum(r["quantity"] for r in records) == 6
    assert [r["price"] for r in records] == [Decimal("4480.50"), Decimal("4481.25"), Decimal("4482")]
    assert all(r["status"] is kestrix.OrderStatus.WORKING and r["side"] is kestrix.Side.BUY for r in records)
    assert {r["filled_quantity"] for r in records} <= {0, None}


def test_a_cell_that_is_no_value_of_its_kind_reads_as_missing(engine: kestrix.Engine) -> None:
    engine.call(limit_buy()).check()
    order = engine.orders()[0]
    odd = Snapshot(Family.ORDERS, [dataclasses.replace(order, quantity="", price="n/a", status="9"),
                                   dataclasses.replace(order, quantity="2.0", price="-1.5")])
    first, second = odd.to_records()
    assert (first["quantity"], first["price"], first["status"]) == (None, None, "9")  # the text stays in the row
    assert (second["quantity"], second["price"]) == (2, Decimal("-1.5"))
    assert odd[0].price == "n/a"


def test_every_family_gives_its_columns_with_their_dtypes_even_empty(engine: kestrix.Engine) -> None:
    pandas = pytest.importorskip("pandas")
    engine.call(kestrix.QueryPosition(account=ACCOUNT)).check()
    engine.call(limit_buy(quantity=4)).check()
    empty = 0
    for family in Family:
        snapshot = engine.snapshot(family)
        names = [column.name for column in snapshot.columns]
        assert names == [f.name for f in dataclasses.fields(kestrix.RECORD_CLASSES[family])], family
        frame = snapshot.to_dataframe()
        assert list(frame.columns) == names and len(frame) == len(snapshot), family
        assert [str(dtype) for dtype in frame.dtypes] == [column.kind.dtype for column in family_columns(family)]
        empty += not snapshot
        assert all(set(record) == set(names) for record in snapshot.to_records())
    assert empty, "some family should be empty here, to check that its columns still come"
    book = engine.orders().to_dataframe()
    assert (str(book.dtypes["quantity"]), str(book.dtypes["price"]), str(book.dtypes["status"])) == (
        "Int64", "float64", "object")
    assert book["quantity"].sum() == 4 and book["price"].iloc[0] == pytest.approx(4480.0)
    assert isinstance(book, pandas.DataFrame)


def test_to_dataframe_names_the_package_when_pandas_is_missing(engine: kestrix.Engine,
                                                               monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas now fails
    with pytest.raises(ImportError, match="python3-pandas"):
        engine.fills().to_dataframe()
    assert engine.fills().to_records() == []  # records need nothing
