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
class _SessionRequest(Action):
    session_id: str = ""
    user_id: str = ""


@dataclass
class Verify(_SessionRequest):
    """Verifies a session on the SSM server."""
    TYPE = ActionType.VERIFY


@dataclass
class ItsVerify(_SessionRequest):
    """Verifies a session on the ITS server."""
    TYPE = ActionType.ITS_VERIFY


@dataclass
class ItsVerifySession(_SessionRequest):
    """Verifies the ITS session."""
    TYPE = ActionType.ITS_VERIFY_SESSION


@dataclass
class _PasswordRequest(Action):
    user_id: str = ""
    password: str = ""
    tag157: str = ""


@dataclass
class CheckPassword(_PasswordRequest):
    """Checks a password."""
    TYPE = ActionType.CHECK_PASSWORD


@dataclass
class ChangePassword(_PasswordRequest):
    """Changes the password; answered by the password reply."""
    TYPE = ActionType.CHANGE_PASSWORD
    new_password: str = ""


# ---- queries ----

@dataclass
class _AccountQuery(Action):
    account: str = ""


@dataclass
class QueryAccount(_AccountQuery):
    """The account summary and its currencies."""
    TYPE = ActionType.QUERY_ACCOUNT


@dataclass
class PlainQueryAccount(_AccountQuery):
    """The account summary, without the curr server check."""
    TYPE = ActionType.PLAIN_QUERY_ACCOUNT


@dataclass
class QueryPosition(_AccountQuery):
    """Open positions."""
    TYPE = ActionType.QUERY_POSITION


@dataclass
class QueryHistory(_AccountQuery):
    """Finished orders."""
    TYPE = ActionType.QUERY_HISTORY
    tag4: int = 0


@dataclass
class CustomQuery(_AccountQuery):
    """query_kind 1: the margin ratio of contract; 2: account information of account."""
    TYPE = ActionType.CUSTOM_QUERY
    query_kind: int = 0
    contract: str = ""


@dataclass
class QuerySubOrder(_AccountQuery):
    """Working orders, as order images."""
    TYPE = ActionType.QUERY_SUB_ORDER


@dataclass
class QueryTrade(_AccountQuery):
    """Fills."""
    TYPE = ActionType.QUERY_TRADE


@dataclass
class QueryMoneyVoucher(_AccountQuery):
    """Money vouchers."""
    TYPE = ActionType.QUERY_MONEY_VOUCHER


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
class CalcOrder(_AccountQuery):
    """The margin and commission an order would take; side 0 buy, 1 sell."""
    TYPE = ActionType.CALC_ORDER
    contract: str = ""
    price: str = ""
    quantity: int = 0
    side: int = 0
    tag510: str = ""


@dataclass
class _NewOrder(_AccountQuery):
    """The fields every new single order has; side "0" buy, "1" sell."""
    contract: str = ""
    price: str = ""
    quantity: str = ""
    side: str = ""
    tag510: str = ""


@dataclass
class AddOrder(_NewOrder):
    """A new order; order_type 1 market, 2 limit."""
    TYPE = ActionType.ADD_ORDER
    order_type: int = 0
    tag191: str = ""
    with_490: int = 0


@dataclass
class AddOrder41(AddOrder):
    """A new order with tag 41."""
    TYPE = ActionType.ADD_ORDER_41
    tag41: str = ""


@dataclass
class TtsOrder(_NewOrder):
    """An order working from act_date/act_time until end_date/end_time."""
    TYPE = ActionType.ADD_TTS_ORDER
    act_date: str = ""
    act_time: str = ""
    end_date: str = ""
    end_time: str = ""


@dataclass
class _StopFields(_NewOrder):
    """Activation at act_price, stop_dir "0" up, "1" down; toler widens the limit."""
    act_price: str = ""
    stop_dir: str = ""
    toler: str = ""


@dataclass
class OcoOrder(_StopFields):
    """A limit order and a stop order, one cancelling the other."""
    TYPE = ActionType.ADD_OCO_ORDER


@dataclass
class StopOrder(_StopFields):
    """A stop order; stop_dir "0" up, "1" down."""
    TYPE = ActionType.ADD_STOP_ORDER
    trail: str = ""
    step: str = ""


@dataclass
class StopOrder2(StopOrder):
    """A stop order with its own execution price."""
    TYPE = ActionType.ADD_STOP_ORDER_2
    exe_price: str = ""


@dataclass
class OaoStopOrder(_NewOrder):
    """An OAO chain of stop legs."""
    TYPE = ActionType.ADD_OAO_STOP_ORDER
    toler1: str = ""
    step: str = ""
    toler3: str = ""


@dataclass
class _OrderRequest(Action):
    order_no: str = ""
    tag510: str = ""


@dataclass
class CancelOrder(_OrderRequest):
    """Cancels a working order."""
    TYPE = ActionType.CANCEL_ORDER


@dataclass
class ChangeOrder(_OrderRequest):
    """Changes a working order's price and quantity."""
    TYPE = ActionType.CHANGE_ORDER
    price: str = ""
    quantity: int = 0
    tag41: str = ""


@dataclass
class OaoOrder(_AccountQuery):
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
    tag510: str = ""


ACTION_CLASSES: dict[ActionType, type[Action]] = {
    cls.TYPE: cls
    for cls in (Verify, ItsVerify, CheckPassword, ChangePassword, ItsVerifySession, QueryAccount,
                PlainQueryAccount, QueryPosition, QueryHistory, CustomQuery, QuerySubOrder, QueryTrade,
                QueryMoneyVoucher, BodData, DdsOpen, Ping, CalcOrder, AddOrder, AddOrder41, CancelOrder,
                ChangeOrder, TtsOrder, StopOrder, StopOrder2, OcoOrder, OaoOrder, OaoStopOrder)
}
"""The dataclass of each request type (login and logout have calls of their own)."""
