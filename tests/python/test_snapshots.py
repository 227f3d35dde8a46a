"""Snapshots as lists of dataclasses: taken while images pour in, and matching the library's columns."""

from __future__ import annotations

import dataclasses
import threading

import pytest

import kestrix
from kestrix import Family, _native
from kestrix.actions import ACTION_CLASSES
from kestrix.engine import _field_table
from kestrix.records import RECORD_CLASSES

from conftest import limit_buy

ORDERS = 200


def test_snapshots_taken_while_orders_pour_in_are_whole(engine: kestrix.Engine) -> None:
    def place() -> None:
        for i in range(ORDERS):
            engine.send(limit_buy(price=f"{4400 + i % 50}.00"))

    sender = threading.Thread(target=place)
    sender.start()
    sizes = []
    while sender.is_alive():
        book = engine.orders()
        assert all(o.order_no.isdigit() and o.status == "1" and o.contract == "FUTA" for o in book)
        assert len({o.order_no for o in book}) == len(book)
        sizes.append(len(book))
    sender.join()
    assert engine.wait_until(lambda: len(engine.orders()) == ORDERS)
    assert sizes == sorted(sizes)


def test_every_family_matches_its_record_class(engine: kestrix.Engine) -> None:
    for family, cls in RECORD_CLASSES.items():
        rows = engine.snapshot(family)
        assert all(isinstance(row, cls) for row in rows), family
    assert engine.account() is not None and engine.session().user_id == "demo"


# What a request field takes, by the one rule for values; other fields take what the library keeps.
FIELD_TYPES = {"quantity": int, "price": kestrix.PriceLike, "side": kestrix.Side | str,
               "order_type": kestrix.OrderType | int}


def rule_type(name: str, library_is_number: bool) -> object:
    for suffix, wanted in FIELD_TYPES.items():
        if name == suffix or name.endswith("_" + suffix):
            return wanted
    return int if library_is_number else str


def test_every_request_class_names_the_librarys_fields_with_their_rule_types() -> None:
    results = {"error_code", "error_text", "done", "result_user_id"}
    for action_type, cls in ACTION_CLASSES.items():
        library = {name: rule_type(name, number) for name, number in _field_table(action_type).items()
                   if name not in results}
        ours = {f.name: f.type for f in dataclasses.fields(cls)}
        assert ours == library, cls.__name__
    assert set(ACTION_CLASSES) | {kestrix.ActionType.LOGIN, kestrix.ActionType.LOGOUT} == set(kestrix.ActionType)


def test_every_type_and_family_of_the_library_has_its_python_name() -> None:
    library_types = {code for code in range(0, 200) if _native.lib.kx_action_field_count(code) >= 0}
    assert library_types == set(kestrix.ActionType)
    library_families = {code for code in range(0, 100) if _native.lib.kx_family_column_count(code) >= 0}
    assert library_families == set(kestrix.Family)


def test_the_public_names_and_their_shapes_stay() -> None:
    # Hosts wrote these by name before the classes were made from the library's tables.
    assert kestrix.AddOrder(contract="FUTA", order_type=2).fields() == {"contract": "FUTA", "order_type": 2}
    assert issubclass(kestrix.AddOrder41, kestrix.AddOrder) and issubclass(kestrix.StopOrder2, kestrix.StopOrder)
    assert kestrix.AddOrder41.TYPE is kestrix.ActionType.ADD_ORDER_41 and kestrix.Verify.__doc__
    assert {f.name for f in dataclasses.fields(kestrix.ChangePassword)} == {"user_id", "password", "new_password",
                                                                           "tag157"}
    summary = {f.name: f.type for f in dataclasses.fields(kestrix.PositionSummary)}
    assert summary["average_price"] is float and summary["net_quantity"] is str
    assert {f.name for f in dataclasses.fields(kestrix.Currency)} >= {"currency", "balance", "trading_limit"}
    assert dataclasses.fields(kestrix.LogState)[-1].name == "lost_records"
    assert RECORD_CLASSES[Family.BOD_POSITIONS] is kestrix.Position
    with pytest.raises(dataclasses.FrozenInstanceError):
        kestrix.Ratio("FUTA", "0.1").ratio = "0.2"  # type: ignore[misc]


def test_the_library_is_the_packages_version() -> None:
    import importlib.metadata
    import tomllib
    from pathlib import Path

    project = tomllib.loads((Path(kestrix.__file__).parent.parent / "pyproject.toml").read_text())
    assert project["tool"]["setuptools"]["dynamic"]["version"] == {"attr": "kestrix._version.__version__"}
    assert kestrix.version() == kestrix.library_version == kestrix.__version__
    try:  # an installed package's metadata says the same
        assert importlib.metadata.version("kestrix") == kestrix.__version__
    except importlib.metadata.PackageNotFoundError:
        pass
