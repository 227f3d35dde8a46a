"""Requests as small dataclasses, one per request type.

Every field is named as in the C interface; text fields are ``str`` and number
fields ``int``. An empty text or a 0 leaves the field as the engine's default.
The same requests can be given as a type and keyword arguments instead::

    engine.call(AddOrder(contract="FUTA", side="0", quantity="1", price="4480.00", account="DEMO001"))
    engine.call(ActionType.ADD_ORDER, contract="FUTA", side="0", quantity="1", price="4480.00")
"""

from __future__ import annotations

import dataclasses
import enum
from dataclasses import dataclass
from typing import ClassVar


class ActionType(enum.IntEnum):
    """Request types; the numbers are the engine's action type codes."""

    LOGIN = 1
    VERIFY = 2
    ITS_VERIFY = 3
    LOGOUT = 4
    CHECK_PASSWORD = 5
    CHANGE_PASSWORD = 6
    QUERY_ACCOUNT = 7
    QUERY_POSITION = 8
    QUERY_HISTORY = 9
    CUSTOM_QUERY = 10
    QUERY_SUB_ORDER = 11
    QUERY_TRADE = 12
    QUERY_MONEY_VOUCHER = 13
    CALC_ORDER = 18
    ADD_ORDER = 19
    ADD_ORDER_41 = 20
    CANCEL_ORDER = 21
    CHANGE_ORDER = 22
    ADD_TTS_ORDER = 24
    ADD_STOP_ORDER = 25
    ADD_OAO_ORDER = 26
    ADD_OCO_ORDER = 27
    ADD_OAO_STOP_ORDER = 28
    ADD_STOP_ORDER_2 = 29
    BOD_DATA = 30
    PLAIN_QUERY_ACCOUNT = 31
    DDS_OPEN = 100
    PING = 101
    ITS_VERIFY_SESSION = 102


class Action:
    """Base of the request dataclasses: ``TYPE`` names the request type."""

    TYPE: ClassVar[ActionType]

    def fields(self) -> dict[str, str | int]:
        """The fields that are set (non-empty texts, non-zero numbers)."""
        return {f.name: getattr(self, f.name) for f in dataclasses.fields(self) if getattr(self, f.name)}


# ---- session ----

@dataclass
class Verify(Action):
    """Verifies a session on the SSM server."""
    TYPE = ActionType.VERIFY
    session_id: str = ""
    user_id: str = ""


@dataclass
class ItsVerify(Action):
    """Verifies a session on the ITS server."""
    TYPE = ActionType.ITS_VERIFY
    session_id: str = ""
    user_id: str = ""


@dataclass
class CheckPassword(Action):
    """Checks a password."""
    TYPE = ActionType.CHECK_PASSWORD
    user_id: str = ""
    password: str = ""
    tag157: str = ""


@dataclass
class ChangePassword(Action):
    """Changes the password; answered by the password reply."""
    TYPE = ActionType.CHANGE_PASSWORD
    user_id: str = ""
    password: str = ""
    new_password: str = ""
    tag157: str = ""


@dataclass
class ItsVerifySession(Action):
    """Verifies the ITS session."""
    TYPE = ActionType.ITS_VERIFY_SESSION
    session_id: str = ""
    user_id: str = ""


# ---- queries ----

@dataclass
class QueryAccount(Action):
    """The account summary and its currencies."""
    TYPE = ActionType.QUERY_ACCOUNT
    account: str = ""


@dataclass
class PlainQueryAccount(Action):
    """The account summary, without the curr server check."""
    TYPE = ActionType.PLAIN_QUERY_ACCOUNT
    account: str = ""


@dataclass
class QueryPosition(Action):
    """Open positions."""
    TYPE = ActionType.QUERY_POSITION
    account: str = ""


@dataclass
class QueryHistory(Action):
    """Finished orders."""
    TYPE = ActionType.QUERY_HISTORY
    account: str = ""
    tag4: int = 0


@dataclass
class CustomQuery(Action):
    """query_kind 1: the margin ratio of contract; 2: account information of account."""
    TYPE = ActionType.CUSTOM_QUERY
    query_kind: int = 0
    contract: str = ""
    account: str = ""


@dataclass
class QuerySubOrder(Action):
    """Working orders, as order images."""
    TYPE = ActionType.QUERY_SUB_ORDER
    account: str = ""


@dataclass
class QueryTrade(Action):
    """Fills."""
    TYPE = ActionType.QUERY_TRADE
    account: str = ""


@dataclass
class QueryMoneyVoucher(Action):
    """Money vouchers."""
    TYPE = ActionType.QUERY_MONEY_VOUCHER
    account: str = ""


@dataclass
class BodData(Action):
    """Beginning-of-day positions."""
    TYPE = ActionType.BOD_DATA


@dataclass
class DdsOpen(Action):
    """Opens a data stream."""
    TYPE = ActionType.DDS_OPEN
    handle: str = ""


@dataclass
class Ping(Action):
    """Keeps the ITS connection alive; not answered."""
    TYPE = ActionType.PING


# ---- orders ----

@dataclass
class CalcOrder(Action):
    """The margin and commission an order would take; side 0 buy, 1 sell."""
    TYPE = ActionType.CALC_ORDER
    contract: str = ""
    price: str = ""
    quantity: int = 0
    account: str = ""
    side: int = 0
    tag510: str = ""


@dataclass
class AddOrder(Action):
    """A new order; side "0" buy, "1" sell; order_type 1 market, 2 limit."""
    TYPE = ActionType.ADD_ORDER
    contract: str = ""
    price: str = ""
    quantity: str = ""
    account: str = ""
    side: str = ""
    order_type: int = 0
    tag510: str = ""
    tag191: str = ""
    with_490: int = 0


@dataclass
class AddOrder41(Action):
    """A new order with tag 41."""
    TYPE = ActionType.ADD_ORDER_41
    contract: str = ""
    price: str = ""
    quantity: str = ""
    account: str = ""
    side: str = ""
    order_type: int = 0
    tag41: str = ""
    tag510: str = ""
    tag191: str = ""
    with_490: int = 0


@dataclass
class CancelOrder(Action):
    """Cancels a working order."""
    TYPE = ActionType.CANCEL_ORDER
    order_no: str = ""
    tag510: str = ""


@dataclass
class ChangeOrder(Action):
    """Changes a working order's price and quantity."""
    TYPE = ActionType.CHANGE_ORDER
    order_no: str = ""
    price: str = ""
    quantity: int = 0
    tag41: str = ""
    tag510: str = ""


@dataclass
class TtsOrder(Action):
    """An order working from act_date/act_time until end_date/end_time."""
    TYPE = ActionType.ADD_TTS_ORDER
    contract: str = ""
    price: str = ""
    quantity: str = ""
    account: str = ""
    side: str = ""
    tag510: str = ""
    act_date: str = ""
    act_time: str = ""
    end_date: str = ""
    end_time: str = ""


@dataclass
class StopOrder(Action):
    """A stop order; stop_dir "0" up, "1" down."""
    TYPE = ActionType.ADD_STOP_ORDER
    contract: str = ""
    price: str = ""
    quantity: str = ""
    account: str = ""
    side: str = ""
    tag510: str = ""
    stop_dir: str = ""
    act_price: str = ""
    toler: str = ""
    trail: str = ""
    step: str = ""


@dataclass
class StopOrder2(Action):
    """A stop order with its own execution price."""
    TYPE = ActionType.ADD_STOP_ORDER_2
    contract: str = ""
    price: str = ""
    quantity: str = ""
    account: str = ""
    side: str = ""
    tag510: str = ""
    stop_dir: str = ""
    act_price: str = ""
    exe_price: str = ""
    toler: str = ""
    trail: str = ""
    step: str = ""


@dataclass
class OcoOrder(Action):
    """A limit order and a stop order, one cancelling the other."""
    TYPE = ActionType.ADD_OCO_ORDER
    contract: str = ""
    price: str = ""
    quantity: str = ""
    account: str = ""
    side: str = ""
    tag510: str = ""
    act_price: str = ""
    stop_dir: str = ""
    toler: str = ""


@dataclass
class OaoOrder(Action):
    """Three legs: legs 2 and 3 work once leg 1 has filled."""
    TYPE = ActionType.ADD_OAO_ORDER
    leg1_contract: str = ""
    leg1_price: str = ""
    leg1_quantity: str = ""
    leg1_side: str = ""
    leg2_contract: str = ""
    leg2_price: str = ""
    leg2_quantity: str = ""
    leg2_side: str = ""
    leg3_contract: str = ""
    leg3_price: str = ""
    leg3_quantity: str = ""
    leg3_side: str = ""
    account: str = ""
    tag510: str = ""


@dataclass
class OaoStopOrder(Action):
    """An OAO chain of stop legs."""
    TYPE = ActionType.ADD_OAO_STOP_ORDER
    contract: str = ""
    price: str = ""
    quantity: str = ""
    account: str = ""
    side: str = ""
    tag510: str = ""
    toler1: str = ""
    step: str = ""
    toler3: str = ""


ACTION_CLASSES: dict[ActionType, type[Action]] = {
    cls.TYPE: cls
    for cls in (Verify, ItsVerify, CheckPassword, ChangePassword, ItsVerifySession, QueryAccount,
                PlainQueryAccount, QueryPosition, QueryHistory, CustomQuery, QuerySubOrder, QueryTrade,
                QueryMoneyVoucher, BodData, DdsOpen, Ping, CalcOrder, AddOrder, AddOrder41, CancelOrder,
                ChangeOrder, TtsOrder, StopOrder, StopOrder2, OcoOrder, OaoOrder, OaoStopOrder)
}
"""The dataclass of each request type (login and logout have calls of their own)."""
