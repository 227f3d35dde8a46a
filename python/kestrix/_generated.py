"""The enums and the request and record classes of the C interface, written by gen_types.py.

Do not edit: the build writes it from the library, and a test checks that this copy matches.
"""

# fmt: off
# The annotations are evaluated (no postponed annotations): each field's type is a type at run time.
import dataclasses
import enum
from decimal import Decimal
from typing import ClassVar, Union

from kestrix._values import Action, OrderStatus, OrderType, Side

PriceLike = Union[Decimal, int, float, str]
"""What a price field takes: sent as the exact decimal text of the value."""


class ActionType(enum.IntEnum):
    """Request types; the numbers are the engine's action type codes.

    - ``LOGIN`` (1): user_id, password, tag115; results session_id, result_user_id
    - ``VERIFY`` (2): session_id, user_id; result done
    - ``ITS_VERIFY`` (3): session_id, user_id; result done
    - ``LOGOUT`` (4): session_id, user_id
    - ``CHECK_PASSWORD`` (5): user_id, password, tag157
    - ``CHANGE_PASSWORD`` (6): user_id, password, new_password, tag157; result done
    - ``QUERY_ACCOUNT`` (7): account
    - ``QUERY_POSITION`` (8): account
    - ``QUERY_HISTORY`` (9): account, tag4
    - ``CUSTOM_QUERY`` (10): query_kind (1 margin ratio, 2 account information), contract, account
    - ``QUERY_SUB_ORDER`` (11): account
    - ``QUERY_TRADE`` (12): account
    - ``QUERY_MONEY_VOUCHER`` (13): account
    - ``CALC_ORDER`` (18): contract, price, quantity, account, side, tag510
    - ``ADD_ORDER`` (19): contract, price, quantity, account, side, order_type, tag510, tag191, with_490
    - ``ADD_ORDER_41`` (20): as KX_ACTION_ADD_ORDER and tag41
    - ``CANCEL_ORDER`` (21): order_no, tag510
    - ``CHANGE_ORDER`` (22): order_no, price, quantity, tag41, tag510
    - ``ADD_TTS_ORDER`` (24): contract, price, quantity, account, side, tag510, act_date, act_time, end_date,
      end_time
    - ``ADD_STOP_ORDER`` (25): contract, price, quantity, account, side, tag510, stop_dir, act_price, toler, trail,
      step
    - ``ADD_OAO_ORDER`` (26): leg1_..leg3_ contract, price, quantity, side; account, tag510
    - ``ADD_OCO_ORDER`` (27): contract, price, quantity, account, side, tag510, act_price, stop_dir, toler
    - ``ADD_OAO_STOP_ORDER`` (28): contract, price, quantity, account, side, tag510, toler1, step, toler3
    - ``ADD_STOP_ORDER_2`` (29): as KX_ACTION_ADD_STOP_ORDER and exe_price
    - ``BOD_DATA`` (30): no fields
    - ``PLAIN_QUERY_ACCOUNT`` (31): account
    - ``DDS_OPEN`` (100): handle
    - ``PING`` (101): no fields
    - ``ITS_VERIFY_SESSION`` (102): session_id, user_id
    """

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


class Family(enum.IntEnum):
    """Record families (``kx_family``).

    - ``ORDERS`` (1): the order book
    - ``WORKING_ORDERS`` (2): status 1 or 2 (the legacy rule: no waiting order; see KX_LIVE_ORDERS)
    - ``FINISHED_ORDERS`` (3): orders whose status is not 1 (the legacy rule: also partly filled and waiting orders;
      see KX_DONE_ORDERS)
    - ``POSITIONS`` (4): open positions of the last complete reply
    - ``FILLS`` (5): fills
    - ``HISTORY`` (6): finished orders of the history query
    - ``BOD_POSITIONS`` (7): beginning-of-day positions
    - ``ACCOUNT`` (8): the account summary: one row
    - ``CURRENCIES`` (9): one row per currency of the account
    - ``SESSION`` (10): the session: one row
    - ``SESSION_ORDER_TYPES`` (11): the order types the session reply named: key, value
    - ``ERRORS`` (12): the last server error: one row (code, type)
    - ``REJECTED_ORDER`` (13): the last rejected order: one row
    - ``RATIOS`` (14): margin ratios: contract, ratio
    - ``CALCULATION`` (15): the last order calculation's answer: one row
    - ``SUMMARY_WORKING`` (16): per-contract positions with working orders
    - ``SUMMARY_FILLS`` (17): per-contract positions from fills
    - ``LOG_STATE`` (18): where the process's logs go and what was lost: one row
    - ``LIVE_ORDERS`` (19): live orders: waiting (0), working (1), partly filled (2)
    - ``DONE_ORDERS`` (20): done orders: filled (3), cancelled (4), expired (5), rejected (6)
    - ``UNCONFIRMED_ORDERS`` (21): live orders the last reload could not confirm (CKestrix.GetUnconfirmedOrder)
    - ``POSITION_UPDATES`` (22): the server's pushed position after each account's and contract's latest fill
      (CKestrix.GetPositionUpdate); its counter moves with every applied item
    """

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
    LIVE_ORDERS = 19
    DONE_ORDERS = 20
    UNCONFIRMED_ORDERS = 21
    POSITION_UPDATES = 22


class Outcome(enum.IntEnum):
    """The outcome of a blocking call (``kx_outcome``).

    - ``ANSWERED`` (0): the reply the request asks for came
    - ``REJECTED`` (1): the server rejected the order: code and text in kx_call_info
    - ``SERVER_ERROR`` (2): the server answered with an error: code and text in kx_call_info
    - ``NO_ANSWER`` (3): the request went out and no answer came within the time limit
    - ``REFUSED`` (4): nothing was sent: the kx_refusal and its words are in kx_call_info and kx_last_error()
    - ``OFFLINE`` (5): nothing was sent: SSM or ITS is not online
    - ``STOPPED`` (6): the engine is not started (refusal KX_REASON_NOT_STARTED), or was stopped during the wait
    - ``PARTIAL`` (7): a paged query (positions, fills, history, beginning-of-day) got some pages but not its last
      within the time limit: kx_call_info.text says how many rows ("3 of 5 rows"); the family's snapshot is incomplete
    """

    ANSWERED = 0
    REJECTED = 1
    SERVER_ERROR = 2
    NO_ANSWER = 3
    REFUSED = 4
    OFFLINE = 5
    STOPPED = 6
    PARTIAL = 7


class Refusal(enum.IntEnum):
    """Why nothing was sent (``kx_refusal``); ``NONE`` unless the call was refused.

    - ``NONE`` (0): not refused
    - ``UNKNOWN_TYPE`` (1): the type has no request
    - ``WRONG_CLASS`` (2): the action is not of the kind its type names
    - ``MISSING_VALUE`` (3): a field the request needs is empty, or a choice names no request
    - ``UNSAFE_VALUE`` (4): a value holds a character the request line cannot carry
    - ``NOT_STARTED`` (5): the engine is not started, or is being destroyed
    - ``INTERNAL`` (6): out of memory, or another internal failure
    - ``BUSY`` (7): another blocking call on the engine held its turn for the whole time limit, or the call came
      from inside the event hook
    - ``SEND_QUEUE_FULL`` (8): the connection holds as many unsent bytes as it may: nothing went out; try again once
      the server reads again
    """

    NONE = 0
    UNKNOWN_TYPE = 1
    WRONG_CLASS = 2
    MISSING_VALUE = 3
    UNSAFE_VALUE = 4
    NOT_STARTED = 5
    INTERNAL = 6
    BUSY = 7
    SEND_QUEUE_FULL = 8


class EventKind(enum.IntEnum):
    """What an event is about (``kx_event_kind``). A kind the library adds later arrives as a plain int.

    - ``ORDERS`` (1): the order book changed (an order image, a rejected order)
    - ``POSITIONS`` (2): positions
    - ``FILLS`` (3): fills
    - ``ACCOUNT`` (4): the account summary, image or currencies
    - ``SESSION`` (5): a session reply (SSM or ITS)
    - ``ERROR`` (6): an error reply: the KX_ERRORS snapshot tells which
    - ``HISTORY`` (7): order history
    - ``BOD_DATA`` (8): beginning-of-day data
    - ``KICK_OUT`` (9): the server ended the session: the user logged in elsewhere
    - ``OTHER`` (10): another reply (update, password, custom query, calculation)
    - ``CONNECTION`` (20): a connection changed state: connection, state, reason
    - ``RECONNECTING`` (21): a login attempt is due in delay_ms: attempt (1 = first)
    - ``RECONCILED`` (22): logged in again and the book reloaded: count working orders
    - ``UNKNOWN_UNTIL_RECONCILED`` (23): count requests had no answer when the connection dropped
    - ``RECONNECT_STOPPED`` (24): no more attempts: reason tells why
    - ``LOG_FAILURE`` (30): a log line could not be written; text tells which log
    - ``STORE_CAP_REACHED`` (31): a store table reached its limit; text tells which; after the last page of a paged
      reply it cut, count is the rows dropped
    - ``SEND_STALLED`` (32): sends to connection stalled (queue full, or nothing went out for a while): count is the
      unsent byte count; once per stall
    - ``MESSAGE_TOO_LONG`` (33): connection's server sent a message longer than the engine reads as one (1 MiB in
      plain mode): count is the bytes taken, cut; a login waiting for its answer ends at once
    """

    ORDERS = 1
    POSITIONS = 2
    FILLS = 3
    ACCOUNT = 4
    SESSION = 5
    ERROR = 6
    HISTORY = 7
    BOD_DATA = 8
    KICK_OUT = 9
    OTHER = 10
    CONNECTION = 20
    RECONNECTING = 21
    RECONCILED = 22
    UNKNOWN_UNTIL_RECONCILED = 23
    RECONNECT_STOPPED = 24
    LOG_FAILURE = 30
    STORE_CAP_REACHED = 31
    SEND_STALLED = 32
    MESSAGE_TOO_LONG = 33


class EventReason(enum.IntEnum):
    """Why a connection changed state, or why reconnecting stopped (``kx_event_reason``).

    - ``NONE`` (0): connecting, online
    - ``CLOSED_BY_SERVER`` (1): the server closed the connection
    - ``RESET`` (2): reset, or a receive or send failed
    - ``CIPHER_FAILURE`` (3): the cipher session failed
    - ``STOPPED`` (4): closed on the host's request (stop, a new login)
    - ``CONNECT_FAILED`` (5): a connect or login attempt failed
    - ``KICKED_OUT`` (6): reconnecting stopped: the user logged in elsewhere
    - ``POLICY_OFF`` (7): reconnecting stopped: the policy was turned off or the engine stopped
    - ``ATTEMPTS_USED`` (8): reconnecting stopped: max_attempts attempts failed
    - ``NO_CREDENTIALS`` (9): reconnecting stopped: no login succeeded since the policy was set
    """

    NONE = 0
    CLOSED_BY_SERVER = 1
    RESET = 2
    CIPHER_FAILURE = 3
    STOPPED = 4
    CONNECT_FAILED = 5
    KICKED_OUT = 6
    POLICY_OFF = 7
    ATTEMPTS_USED = 8
    NO_CREDENTIALS = 9


class Result(enum.IntEnum):
    """Result codes of the calls that are not blocking calls (``kx_result``).

    - ``OK`` (0): done
    - ``E_ARGUMENT`` (-1): a null handle or pointer, or a value out of range
    - ``E_UNKNOWN`` (-2): no such action type, field, family or column
    - ``E_BAD_VALUE`` (-3): a value the request line cannot carry, or not a number
    - ``E_REFUSED`` (-4): the engine made no request from the action's fields
    - ``E_OFFLINE`` (-5): the SSM or ITS server (or curr, when needed) is not online
    - ``E_STOPPED`` (-6): the engine is not started
    - ``E_NO_MEMORY`` (-7): an allocation failed
    - ``E_FAILED`` (-8): the engine could not do it (kx_last_error() says why)
    - ``E_BAD_HANDLE`` (-9): not a live handle: already freed or destroyed, or never made by this library
    """

    OK = 0
    E_ARGUMENT = -1
    E_UNKNOWN = -2
    E_BAD_VALUE = -3
    E_REFUSED = -4
    E_OFFLINE = -5
    E_STOPPED = -6
    E_NO_MEMORY = -7
    E_FAILED = -8
    E_BAD_HANDLE = -9


class FieldFlag(enum.IntFlag):
    """What the library's table tells of a request field (``kx_field_flag`` bits).

    - ``NUMBER`` (1): a whole number (else text)
    - ``RESULT`` (2): written from the answer (error_code, error_text, session results), not sent
    - ``REQUIRED`` (4): a text that must not be empty: the call is refused as KX_REASON_MISSING_VALUE
    """

    NUMBER = 1
    RESULT = 2
    REQUIRED = 4


class ColumnType(enum.IntEnum):
    """What a snapshot column holds (``kx_column_type``).

    - ``TEXT`` (0): text as the server sent it
    - ``NUMBER`` (1): a number the library computed, as the shortest text that reads back the same double
    - ``COUNT`` (2): a whole number the library counted
    """

    TEXT = 0
    NUMBER = 1
    COUNT = 2


@dataclasses.dataclass
class Verify(Action):
    """Verifies a session on the SSM server.

    Fields (an empty text or a 0 leaves one as the engine's default):

        session_id: a text.
        user_id: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.VERIFY
    session_id: str = ""
    user_id: str = ""


@dataclasses.dataclass
class ItsVerify(Action):
    """Verifies a session on the ITS server.

    Fields (an empty text or a 0 leaves one as the engine's default):

        session_id: a text.
        user_id: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.ITS_VERIFY
    session_id: str = ""
    user_id: str = ""


@dataclasses.dataclass
class CheckPassword(Action):
    """Checks a password.

    Fields (an empty text or a 0 leaves one as the engine's default):

        user_id: a text.
        password: a text.
        tag157: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.CHECK_PASSWORD
    user_id: str = ""
    password: str = ""
    tag157: str = ""


@dataclasses.dataclass
class ChangePassword(Action):
    """Changes the password; answered by the password reply.

    Fields (an empty text or a 0 leaves one as the engine's default):

        user_id: a text.
        password: a text.
        new_password: a text.
        tag157: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.CHANGE_PASSWORD
    user_id: str = ""
    password: str = ""
    new_password: str = ""
    tag157: str = ""


@dataclasses.dataclass
class QueryAccount(Action):
    """The account summary and its currencies.

    Fields (an empty text or a 0 leaves one as the engine's default):

        account: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.QUERY_ACCOUNT
    account: str = ""


@dataclasses.dataclass
class QueryPosition(Action):
    """Open positions.

    Fields (an empty text or a 0 leaves one as the engine's default):

        account: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.QUERY_POSITION
    account: str = ""


@dataclasses.dataclass
class QueryHistory(Action):
    """Finished orders.

    Fields (an empty text or a 0 leaves one as the engine's default):

        account: a text.
        tag4: an int.
    """

    TYPE: ClassVar[ActionType] = ActionType.QUERY_HISTORY
    account: str = ""
    tag4: int = 0


@dataclasses.dataclass
class CustomQuery(Action):
    """query_kind 1: the margin ratio of contract; 2: account information of account.

    Fields (an empty text or a 0 leaves one as the engine's default):

        query_kind: an int.
        contract: a text.
        account: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.CUSTOM_QUERY
    query_kind: int = 0
    contract: str = ""
    account: str = ""


@dataclasses.dataclass
class QuerySubOrder(Action):
    """Working orders, as order images; answered by the first of them (an error when none works).

    Fields (an empty text or a 0 leaves one as the engine's default):

        account: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.QUERY_SUB_ORDER
    account: str = ""


@dataclasses.dataclass
class QueryTrade(Action):
    """Fills.

    Fields (an empty text or a 0 leaves one as the engine's default):

        account: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.QUERY_TRADE
    account: str = ""


@dataclasses.dataclass
class QueryMoneyVoucher(Action):
    """Money vouchers.

    Fields (an empty text or a 0 leaves one as the engine's default):

        account: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.QUERY_MONEY_VOUCHER
    account: str = ""


@dataclasses.dataclass
class CalcOrder(Action):
    """The margin and commission an order would take.

    Fields (an empty text or a 0 leaves one as the engine's default):

        contract: a text.
        price: a price: Decimal, int, float or str, sent exactly.
        quantity: an int.
        account: a text.
        side: a :class:`Side`.
        tag510: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.CALC_ORDER
    contract: str = ""
    price: PriceLike = ""
    quantity: int = 0
    account: str = ""
    side: Side | str = ""
    tag510: str = ""


@dataclasses.dataclass
class AddOrder(Action):
    """A new order. Contract, side and quantity are needed; order_type 1 market, 2 limit.

    Fields (an empty text or a 0 leaves one as the engine's default):

        contract: a text; needed.
        price: a price: Decimal, int, float or str, sent exactly.
        quantity: an int; needed.
        account: a text.
        side: a :class:`Side`; needed.
        order_type: an :class:`OrderType`.
        tag510: a text.
        tag191: a text.
        with_490: an int.
    """

    TYPE: ClassVar[ActionType] = ActionType.ADD_ORDER
    contract: str = ""
    price: PriceLike = ""
    quantity: int = 0
    account: str = ""
    side: Side | str = ""
    order_type: OrderType | int = 0
    tag510: str = ""
    tag191: str = ""
    with_490: int = 0


@dataclasses.dataclass
class AddOrder41(AddOrder):
    """A new order with tag 41.

    Fields (an empty text or a 0 leaves one as the engine's default):

        contract: a text; needed.
        price: a price: Decimal, int, float or str, sent exactly.
        quantity: an int; needed.
        account: a text.
        side: a :class:`Side`; needed.
        order_type: an :class:`OrderType`.
        tag41: a text.
        tag510: a text.
        tag191: a text.
        with_490: an int.
    """

    TYPE: ClassVar[ActionType] = ActionType.ADD_ORDER_41
    tag41: str = ""


@dataclasses.dataclass
class CancelOrder(Action):
    """Cancels a working order.

    Fields (an empty text or a 0 leaves one as the engine's default):

        order_no: a text.
        tag510: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.CANCEL_ORDER
    order_no: str = ""
    tag510: str = ""


@dataclasses.dataclass
class ChangeOrder(Action):
    """Changes a working order's price and quantity.

    Fields (an empty text or a 0 leaves one as the engine's default):

        order_no: a text.
        price: a price: Decimal, int, float or str, sent exactly.
        quantity: an int.
        tag41: a text.
        tag510: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.CHANGE_ORDER
    order_no: str = ""
    price: PriceLike = ""
    quantity: int = 0
    tag41: str = ""
    tag510: str = ""


@dataclasses.dataclass
class TtsOrder(Action):
    """An order working from act_date/act_time until end_date/end_time.

    Fields (an empty text or a 0 leaves one as the engine's default):

        contract: a text; needed.
        price: a price: Decimal, int, float or str, sent exactly.
        quantity: an int; needed.
        account: a text.
        side: a :class:`Side`; needed.
        tag510: a text.
        act_date: a text.
        act_time: a text.
        end_date: a text.
        end_time: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.ADD_TTS_ORDER
    contract: str = ""
    price: PriceLike = ""
    quantity: int = 0
    account: str = ""
    side: Side | str = ""
    tag510: str = ""
    act_date: str = ""
    act_time: str = ""
    end_date: str = ""
    end_time: str = ""


@dataclasses.dataclass
class StopOrder(Action):
    """A stop order: activation at act_price, stop_dir "0" up, "1" down; toler widens the limit.

    Fields (an empty text or a 0 leaves one as the engine's default):

        contract: a text; needed.
        price: a price: Decimal, int, float or str, sent exactly.
        quantity: an int; needed.
        account: a text.
        side: a :class:`Side`; needed.
        tag510: a text.
        stop_dir: a text.
        act_price: a price: Decimal, int, float or str, sent exactly.
        toler: a text.
        trail: a text.
        step: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.ADD_STOP_ORDER
    contract: str = ""
    price: PriceLike = ""
    quantity: int = 0
    account: str = ""
    side: Side | str = ""
    tag510: str = ""
    stop_dir: str = ""
    act_price: PriceLike = ""
    toler: str = ""
    trail: str = ""
    step: str = ""


@dataclasses.dataclass
class OaoOrder(Action):
    """Three legs: legs 2 and 3 work once leg 1 has filled.

    Fields (an empty text or a 0 leaves one as the engine's default):

        leg1_contract: a text; needed.
        leg1_price: a price: Decimal, int, float or str, sent exactly.
        leg1_quantity: an int; needed.
        leg1_side: a :class:`Side`; needed.
        leg2_contract: a text; needed.
        leg2_price: a price: Decimal, int, float or str, sent exactly.
        leg2_quantity: an int; needed.
        leg2_side: a :class:`Side`; needed.
        leg3_contract: a text; needed.
        leg3_price: a price: Decimal, int, float or str, sent exactly.
        leg3_quantity: an int; needed.
        leg3_side: a :class:`Side`; needed.
        account: a text.
        tag510: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.ADD_OAO_ORDER
    leg1_contract: str = ""
    leg1_price: PriceLike = ""
    leg1_quantity: int = 0
    leg1_side: Side | str = ""
    leg2_contract: str = ""
    leg2_price: PriceLike = ""
    leg2_quantity: int = 0
    leg2_side: Side | str = ""
    leg3_contract: str = ""
    leg3_price: PriceLike = ""
    leg3_quantity: int = 0
    leg3_side: Side | str = ""
    account: str = ""
    tag510: str = ""


@dataclasses.dataclass
class OcoOrder(Action):
    """A limit order and a stop order, one cancelling the other.

    Fields (an empty text or a 0 leaves one as the engine's default):

        contract: a text; needed.
        price: a price: Decimal, int, float or str, sent exactly.
        quantity: an int; needed.
        account: a text.
        side: a :class:`Side`; needed.
        tag510: a text.
        act_price: a price: Decimal, int, float or str, sent exactly.
        stop_dir: a text.
        toler: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.ADD_OCO_ORDER
    contract: str = ""
    price: PriceLike = ""
    quantity: int = 0
    account: str = ""
    side: Side | str = ""
    tag510: str = ""
    act_price: PriceLike = ""
    stop_dir: str = ""
    toler: str = ""


@dataclasses.dataclass
class OaoStopOrder(Action):
    """An OAO chain of stop legs.

    Fields (an empty text or a 0 leaves one as the engine's default):

        contract: a text; needed.
        price: a price: Decimal, int, float or str, sent exactly.
        quantity: an int; needed.
        account: a text.
        side: a :class:`Side`; needed.
        tag510: a text.
        toler1: a text.
        step: a text.
        toler3: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.ADD_OAO_STOP_ORDER
    contract: str = ""
    price: PriceLike = ""
    quantity: int = 0
    account: str = ""
    side: Side | str = ""
    tag510: str = ""
    toler1: str = ""
    step: str = ""
    toler3: str = ""


@dataclasses.dataclass
class StopOrder2(StopOrder):
    """A stop order with its own execution price.

    Fields (an empty text or a 0 leaves one as the engine's default):

        contract: a text; needed.
        price: a price: Decimal, int, float or str, sent exactly.
        quantity: an int; needed.
        account: a text.
        side: a :class:`Side`; needed.
        tag510: a text.
        stop_dir: a text.
        act_price: a price: Decimal, int, float or str, sent exactly.
        exe_price: a price: Decimal, int, float or str, sent exactly.
        toler: a text.
        trail: a text.
        step: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.ADD_STOP_ORDER_2
    exe_price: PriceLike = ""


@dataclasses.dataclass
class BodData(Action):
    """Beginning-of-day positions."""

    TYPE: ClassVar[ActionType] = ActionType.BOD_DATA


@dataclasses.dataclass
class PlainQueryAccount(Action):
    """The account summary, without the curr server check.

    Fields (an empty text or a 0 leaves one as the engine's default):

        account: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.PLAIN_QUERY_ACCOUNT
    account: str = ""


@dataclasses.dataclass
class DdsOpen(Action):
    """Opens a data stream.

    Fields (an empty text or a 0 leaves one as the engine's default):

        handle: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.DDS_OPEN
    handle: str = ""


@dataclasses.dataclass
class Ping(Action):
    """Keeps the ITS connection alive; not answered."""

    TYPE: ClassVar[ActionType] = ActionType.PING


@dataclasses.dataclass
class ItsVerifySession(Action):
    """Verifies the ITS session.

    Fields (an empty text or a 0 leaves one as the engine's default):

        session_id: a text.
        user_id: a text.
    """

    TYPE: ClassVar[ActionType] = ActionType.ITS_VERIFY_SESSION
    session_id: str = ""
    user_id: str = ""


@dataclasses.dataclass(frozen=True)
class Order:
    """One order of the book; ``status`` is an :class:`OrderStatus`, ``side`` a :class:`Side`."""

    order_no: str
    contract: str
    side: Side | str
    quantity: str
    price: str
    status: OrderStatus | str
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


@dataclasses.dataclass(frozen=True)
class Position:
    """One open position (also a beginning-of-day position)."""

    contract: str
    quantity: str
    price: str


@dataclasses.dataclass(frozen=True)
class Fill:
    """One fill."""

    contract: str
    price: str
    quantity: str
    tag5: str
    tag7: str
    tag8: str
    account: str
    side: Side | str
    tag13: str
    tag33: str


@dataclasses.dataclass(frozen=True)
class HistoryOrder:
    """One finished order of the history query."""

    contract: str
    quantity: str
    price: str
    tag400: str
    status: OrderStatus | str
    order_no: str
    side: Side | str
    tag33: str
    filled_quantity: str
    tag134: str
    tag400_repeat: str
    tag42: str
    spare: str


@dataclasses.dataclass(frozen=True)
class Account:
    """The account summary."""

    balance: str
    trading_limit: str
    web_trading_limit: str
    tag185: str
    tag186: str
    tag604: str
    tag606: str
    tag607: str
    tag996: str


@dataclasses.dataclass(frozen=True)
class Currency:
    """One currency of the account."""

    currency: str
    balance: str
    trading_limit: str
    web_trading_limit: str
    tag185: str
    tag186: str
    tag604: str
    tag606: str
    tag607: str
    tag996: str


@dataclasses.dataclass(frozen=True)
class Session:
    """The session."""

    session_id: str
    user_id: str
    tag191: str
    channel: str


@dataclasses.dataclass(frozen=True)
class Entry:
    """One key and value (the session's order types)."""

    key: str
    value: str


@dataclasses.dataclass(frozen=True)
class LastError:
    """The last error a server reported."""

    code: str
    type: str


@dataclasses.dataclass(frozen=True)
class RejectedOrder:
    """The last rejected order; tag39 is the code, tag25 the text."""

    contract: str
    side: Side | str
    quantity: str
    price: str
    status: OrderStatus | str
    tag33: str
    filled_quantity: str
    tag39: str
    tag501: str
    tag25: str
    tag464: str
    tag191: str
    tag490: str


@dataclasses.dataclass(frozen=True)
class Ratio:
    """The margin ratio of a contract."""

    contract: str
    ratio: str


@dataclasses.dataclass(frozen=True)
class Calculation:
    """The last order calculation's answer."""

    contract: str
    side: Side | str
    quantity: str
    price: str
    tag100: str
    tag402: str
    tag403: str
    tag404: str
    tag405: str
    tag406: str


@dataclasses.dataclass(frozen=True)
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


@dataclasses.dataclass(frozen=True)
class LogState:
    """Where the process's logs go, the latest failure and how many records were lost."""

    folder: str
    encrypted_path: str
    plain_path: str
    last_failure: str
    lost_records: str


@dataclasses.dataclass(frozen=True)
class PositionUpdate:
    """The server's pushed position after the latest fill of an account in a contract."""

    account: str
    contract: str
    net_quantity: str
    average_price: str
    fill_price: str
    fill_no: str
    count: str


REQUEST_CLASSES: dict[ActionType, type[Action]] = {
    Verify.TYPE: Verify,
    ItsVerify.TYPE: ItsVerify,
    CheckPassword.TYPE: CheckPassword,
    ChangePassword.TYPE: ChangePassword,
    QueryAccount.TYPE: QueryAccount,
    QueryPosition.TYPE: QueryPosition,
    QueryHistory.TYPE: QueryHistory,
    CustomQuery.TYPE: CustomQuery,
    QuerySubOrder.TYPE: QuerySubOrder,
    QueryTrade.TYPE: QueryTrade,
    QueryMoneyVoucher.TYPE: QueryMoneyVoucher,
    CalcOrder.TYPE: CalcOrder,
    AddOrder.TYPE: AddOrder,
    AddOrder41.TYPE: AddOrder41,
    CancelOrder.TYPE: CancelOrder,
    ChangeOrder.TYPE: ChangeOrder,
    TtsOrder.TYPE: TtsOrder,
    StopOrder.TYPE: StopOrder,
    OaoOrder.TYPE: OaoOrder,
    OcoOrder.TYPE: OcoOrder,
    OaoStopOrder.TYPE: OaoStopOrder,
    StopOrder2.TYPE: StopOrder2,
    BodData.TYPE: BodData,
    PlainQueryAccount.TYPE: PlainQueryAccount,
    DdsOpen.TYPE: DdsOpen,
    Ping.TYPE: Ping,
    ItsVerifySession.TYPE: ItsVerifySession,
}
"""The class of each request type (login and logout have calls of their own)."""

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
    Family.LIVE_ORDERS: Order,
    Family.DONE_ORDERS: Order,
    Family.UNCONFIRMED_ORDERS: Order,
    Family.POSITION_UPDATES: PositionUpdate,
}
"""The row class of each family."""

__all__ = [
    'PriceLike', 'ActionType', 'Family', 'Outcome', 'Refusal', 'EventKind', 'EventReason', 'Result',
    'FieldFlag', 'ColumnType', 'Verify', 'ItsVerify', 'CheckPassword', 'ChangePassword', 'QueryAccount',
    'QueryPosition', 'QueryHistory', 'CustomQuery', 'QuerySubOrder', 'QueryTrade', 'QueryMoneyVoucher',
    'CalcOrder', 'AddOrder', 'AddOrder41', 'CancelOrder', 'ChangeOrder', 'TtsOrder', 'StopOrder', 'OaoOrder',
    'OcoOrder', 'OaoStopOrder', 'StopOrder2', 'BodData', 'PlainQueryAccount', 'DdsOpen', 'Ping',
    'ItsVerifySession', 'Order', 'Position', 'Fill', 'HistoryOrder', 'Account', 'Currency', 'Session',
    'Entry', 'LastError', 'RejectedOrder', 'Ratio', 'Calculation', 'PositionSummary', 'LogState',
    'PositionUpdate', 'REQUEST_CLASSES', 'RECORD_CLASSES',
]
