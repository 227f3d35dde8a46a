"""Snapshot rows as dataclasses, one class per record family.

Values stay text as the servers sent them; only the position summaries carry
numbers (their amounts and average price as ``float``).
"""

from __future__ import annotations

import enum
from dataclasses import dataclass


class Family(enum.IntEnum):
    """Record families (``kx_family``)."""

    ORDERS = 1
    WORKING_ORDERS = 2
    FINISHED_ORDERS = 3
    POSITIONS = 4
    FILLS = 5
    HISTORY = 6
    BOD_POSITIONS = 7
    ACCOUNT = 8
    CURRENCIES = 9
    SESSION = 10
    SESSION_ORDER_TYPES = 11
    ERRORS = 12
    REJECTED_ORDER = 13
    RATIOS = 14
    CALCULATION = 15
    SUMMARY_WORKING = 16
    SUMMARY_FILLS = 17
    LOG_STATE = 18


@dataclass(frozen=True)
class Order:
    """One order of the book; status "1" working, "2" partly filled, "3" filled, "4" cancelled."""
    order_no: str
    contract: str
    side: str
    quantity: str
    price: str
    status: str
    tag33: str
    filled_quantity: str
    tag39: str
    tag501: str
    tag25: str
    condition: str
    tag1118: str
    tag400: str
    tag23: str
    tag122: str
    tag42: str
    tag40: str
    tag41: str
    tag490: str


@dataclass(frozen=True)
class Position:
    """One open position (also a beginning-of-day position)."""
    contract: str
    quantity: str
    price: str


@dataclass(frozen=True)
class Fill:
    """One fill."""
    contract: str
    price: str
    quantity: str
    tag5: str
    tag7: str
    tag8: str
    account: str
    side: str
    tag13: str
    tag33: str


@dataclass(frozen=True)
class HistoryOrder:
    """One finished order of the history query."""
    contract: str
    quantity: str
    price: str
    tag400: str
    status: str
    order_no: str
    side: str
    tag33: str
    filled_quantity: str
    tag134: str
    tag400_repeat: str
    tag42: str
    spare: str


@dataclass(frozen=True)
class _Figures:
    balance: str
    trading_limit: str
    web_trading_limit: str
    tag185: str
    tag186: str
    tag604: str
    tag606: str
    tag607: str
    tag996: str


@dataclass(frozen=True)
class Account(_Figures):
    """The account summary."""


@dataclass(frozen=True)
class Currency(_Figures):
    """One currency of the account."""
    currency: str


@dataclass(frozen=True)
class Session:
    """The session."""
    session_id: str
    user_id: str
    tag191: str
    channel: str


@dataclass(frozen=True)
class Entry:
    """One key and value (the session's order types)."""
    key: str
    value: str


@dataclass(frozen=True)
class LastError:
    """The last error a server reported."""
    code: str
    type: str


@dataclass(frozen=True)
class RejectedOrder:
    """The last rejected order; tag39 is the code, tag25 the text."""
    contract: str
    side: str
    quantity: str
    price: str
    status: str
    tag33: str
    filled_quantity: str
    tag39: str
    tag501: str
    tag25: str
    tag464: str
    tag191: str
    tag490: str


@dataclass(frozen=True)
class Ratio:
    """The margin ratio of a contract."""
    contract: str
    ratio: str


@dataclass(frozen=True)
class Calculation:
    """The last order calculation's answer."""
    contract: str
    side: str
    quantity: str
    price: str
    tag100: str
    tag402: str
    tag403: str
    tag404: str
    tag405: str
    tag406: str


@dataclass(frozen=True)
class PositionSummary:
    """One contract's position summary."""
    contract: str
    net_quantity: str
    average_price: float
    buy_quantity: str
    buy_amount: float
    sell_quantity: str
    sell_amount: float
    bod_quantity: str
    bod_amount: float
    pending_sell_quantity: str
    available_quantity: str


@dataclass(frozen=True)
class LogState:
    """Where the process's logs go, the latest failure and how many records were lost."""
    folder: str
    encrypted_path: str
    plain_path: str
    last_failure: str
    lost_records: str


RECORD_CLASSES: dict[Family, type] = {
    Family.ORDERS: Order,
    Family.WORKING_ORDERS: Order,
    Family.FINISHED_ORDERS: Order,
    Family.POSITIONS: Position,
    Family.FILLS: Fill,
    Family.HISTORY: HistoryOrder,
    Family.BOD_POSITIONS: Position,
    Family.ACCOUNT: Account,
    Family.CURRENCIES: Currency,
    Family.SESSION: Session,
    Family.SESSION_ORDER_TYPES: Entry,
    Family.ERRORS: LastError,
    Family.REJECTED_ORDER: RejectedOrder,
    Family.RATIOS: Ratio,
    Family.CALCULATION: Calculation,
    Family.SUMMARY_WORKING: PositionSummary,
    Family.SUMMARY_FILLS: PositionSummary,
    Family.LOG_STATE: LogState,
}
"""The row class of each family."""
