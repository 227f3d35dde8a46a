"""Writes kestrix/_generated.py: the package's enums and its request and record classes.

Everything comes from the library itself: the enums (request types, record
families, outcomes, refusals, event kinds and reasons, result codes, field
flags and column types) with their meanings from the C header, and each request type's fields and each family's columns from the
C interface's tables, asked of the built library through ctypes. A type, a
family, a field or a column added to the library appears here by itself; the
tables below only give the existing classes their names and words.

    python3 gen_types.py --header include/kestrix/kestrix_c.h --library libkestrix.so -o kestrix/_generated.py

The build writes the file into its own folder; the copy kept beside the
package must match it (a test compares them): after changing the C interface,
run this with ``-o kestrix/_generated.py`` from this folder.
"""

from __future__ import annotations

import argparse
import ctypes
import importlib.util
import re
import sys
from pathlib import Path
from typing import Any, NamedTuple


class CEnum(NamedTuple):
    c_name: str  # kx_outcome
    prefix: str  # the part of each member's C name the Python name drops
    py_name: str
    doc: str
    base: str = "IntEnum"


_ENUMS = [
    CEnum("kx_action_type", "KX_ACTION_", "ActionType", "Request types; the numbers are the engine's action type codes."),
    CEnum("kx_family", "KX_", "Family", "Record families (``kx_family``)."),
    CEnum("kx_outcome", "KX_", "Outcome", "The outcome of a blocking call (``kx_outcome``)."),
    CEnum("kx_refusal", "KX_REASON_", "Refusal",
          "Why nothing was sent (``kx_refusal``); ``NONE`` unless the call was refused."),
    CEnum("kx_event_kind", "KX_EVENT_", "EventKind",
          "What an event is about (``kx_event_kind``). A kind the library adds later arrives as a plain int."),
    CEnum("kx_event_reason", "KX_EVENT_REASON_", "EventReason",
          "Why a connection changed state, or why reconnecting stopped (``kx_event_reason``)."),
    CEnum("kx_result", "KX_", "Result", "Result codes of the calls that are not blocking calls (``kx_result``)."),
    CEnum("kx_field_flag", "KX_FIELD_", "FieldFlag",
          "What the library's table tells of a request field (``kx_field_flag`` bits).", "IntFlag"),
    CEnum("kx_column_type", "KX_COLUMN_", "ColumnType", "What a snapshot column holds (``kx_column_type``)."),
]

# Request types: the class name and words of each; types with calls of their own have no class.
# A type the table does not name gets a class named after it, with the header's words.
_REQUESTS: dict[str, tuple[str | None, str]] = {
    "LOGIN": (None, "Engine.login"),
    "LOGOUT": (None, "Engine.logout"),
    "VERIFY": ("Verify", "Verifies a session on the SSM server."),
    "ITS_VERIFY": ("ItsVerify", "Verifies a session on the ITS server."),
    "CHECK_PASSWORD": ("CheckPassword", "Checks a password."),
    "CHANGE_PASSWORD": ("ChangePassword", "Changes the password; answered by the password reply."),
    "QUERY_ACCOUNT": ("QueryAccount", "The account summary and its currencies."),
    "QUERY_POSITION": ("QueryPosition", "Open positions."),
    "QUERY_HISTORY": ("QueryHistory", "Finished orders."),
    "CUSTOM_QUERY": ("CustomQuery", "query_kind 1: the margin ratio of contract; 2: account information of account."),
    "QUERY_SUB_ORDER": ("QuerySubOrder",
                        "Working orders, as order images; answered by the first of them (an error when none works)."),
    "QUERY_TRADE": ("QueryTrade", "Fills."),
    "QUERY_MONEY_VOUCHER": ("QueryMoneyVoucher", "Money vouchers."),
    "CALC_ORDER": ("CalcOrder", "The margin and commission an order would take."),
    "ADD_ORDER": ("AddOrder", "A new order. Contract, side and quantity are needed; order_type 1 market, 2 limit."),
    "ADD_ORDER_41": ("AddOrder41", "A new order with tag 41."),
    "CANCEL_ORDER": ("CancelOrder", "Cancels a working order."),
    "CHANGE_ORDER": ("ChangeOrder", "Changes a working order's price and quantity."),
    "ADD_TTS_ORDER": ("TtsOrder", "An order working from act_date/act_time until end_date/end_time."),
    "ADD_STOP_ORDER": ("StopOrder", 'A stop order: activation at act_price, stop_dir "0" up, "1" down; toler widens '
                                    "the limit."),
    "ADD_OAO_ORDER": ("OaoOrder", "Three legs: legs 2 and 3 work once leg 1 has filled."),
    "ADD_OCO_ORDER": ("OcoOrder", "A limit order and a stop order, one cancelling the other."),
    "ADD_OAO_STOP_ORDER": ("OaoStopOrder", "An OAO chain of stop legs."),
    "ADD_STOP_ORDER_2": ("StopOrder2", "A stop order with its own execution price."),
    "BOD_DATA": ("BodData", "Beginning-of-day positions."),
    "PLAIN_QUERY_ACCOUNT": ("PlainQueryAccount", "The account summary, without the curr server check."),
    "DDS_OPEN": ("DdsOpen", "Opens a data stream."),
    "PING": ("Ping", "Keeps the ITS connection alive; not answered."),
    "ITS_VERIFY_SESSION": ("ItsVerifySession", "Verifies the ITS session."),
}
# A class that extends another: its fields come first.
_REQUEST_BASES = {"AddOrder41": "AddOrder", "StopOrder2": "StopOrder"}

# Record families: the row class of each (families with the same columns share one) and its words.
_RECORDS: dict[str, tuple[str, str]] = {
    "ORDERS": ("Order", "One order of the book; ``status`` is an :class:`OrderStatus`, ``side`` a :class:`Side`."),
    "WORKING_ORDERS": ("Order", ""),
    "FINISHED_ORDERS": ("Order", ""),
    "LIVE_ORDERS": ("Order", ""),
    "DONE_ORDERS": ("Order", ""),
    "UNCONFIRMED_ORDERS": ("Order", ""),
    "POSITIONS": ("Position", "One open position (also a beginning-of-day position)."),
    "BOD_POSITIONS": ("Position", ""),
    "FILLS": ("Fill", "One fill."),
    "HISTORY": ("HistoryOrder", "One finished order of the history query."),
    "ACCOUNT": ("Account", "The account summary."),
    "CURRENCIES": ("Currency", "One currency of the account."),
    "SESSION": ("Session", "The session."),
    "SESSION_ORDER_TYPES": ("Entry", "One key and value (the session's order types)."),
    "ERRORS": ("LastError", "The last error a server reported."),
    "REJECTED_ORDER": ("RejectedOrder", "The last rejected order; tag39 is the code, tag25 the text."),
    "RATIOS": ("Ratio", "The margin ratio of a contract."),
    "CALCULATION": ("Calculation", "The last order calculation's answer."),
    "SUMMARY_WORKING": ("PositionSummary", "One contract's position summary."),
    "SUMMARY_FILLS": ("PositionSummary", ""),
    "LOG_STATE": ("LogState", "Where the process's logs go, the latest failure and how many records were lost."),
    "POSITION_UPDATES": ("PositionUpdate",
                         "The server's pushed position after the latest fill of an account in a contract."),
}


def _load_values() -> Any:
    """kestrix/_values.py, which says which fields are quantities and prices, without importing the package
    (which loads a library)."""
    spec = importlib.util.spec_from_file_location("kestrix_values", Path(__file__).parent / "kestrix" / "_values.py")
    assert spec and spec.loader
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


_VALUES = _load_values()


def value_kind(name: str, number: bool) -> str:
    """The value rule of a request field: a key of _KINDS."""
    if _VALUES.is_side(name):
        return "side"
    if name == "order_type":
        return "order_type"
    if _VALUES.is_quantity(name):
        return "quantity"
    if _VALUES.is_price(name):
        return "price"
    return "int" if number else "text"


# Each kind of field: its annotation, its default and its words.
_KINDS = {
    "quantity": ("int", "0", "an int"),
    "price": ("PriceLike", '""', "a price: Decimal, int, float or str, sent exactly"),
    "side": ("Side | str", '""', "a :class:`Side`"),
    "order_type": ("OrderType | int", "0", "an :class:`OrderType`"),
    "int": ("int", "0", "an int"),
    "text": ("str", '""', "a text"),
}


def parse_enums(header: str) -> dict[str, list[tuple[str, int, str]]]:
    """Every typedef'd enum of the header: its members with their values and meanings."""
    found: dict[str, list[tuple[str, int, str]]] = {}
    for match in re.finditer(r"typedef enum (\w+) \{(.*?)\} \1;", header, re.S):
        members = []
        for member in re.finditer(r"(KX_\w+)\s*=\s*(-?\d+)\s*,?\s*(?:/\*\*<(.*?)\*/)?", match.group(2), re.S):
            # Doxygen's links: "::KX_OK" is KX_OK, "kx_call_info::text" the member text of kx_call_info.
            words = re.sub(r"(?<=\w)::(?=\w)", ".", " ".join((member.group(3) or "").split())).replace("::", "")
            members.append((member.group(1), int(member.group(2)), words))
        found[match.group(1)] = members
    return found


class Bits(NamedTuple):
    """The header's values the classes are written by: the kx_field_flag bits and the kx_column_type of a
    number the library computed (a float column; text and counts stay str)."""

    number: int
    result: int
    required: int
    column_number: int

    @classmethod
    def of(cls, enums: dict[str, list[tuple[str, int, str]]]) -> "Bits":
        values = {name: value for c_name in ("kx_field_flag", "kx_column_type") for name, value, _ in enums[c_name]}
        return cls(values["KX_FIELD_NUMBER"], values["KX_FIELD_RESULT"], values["KX_FIELD_REQUIRED"],
                   values["KX_COLUMN_NUMBER"])


class Library:
    """The C interface's tables, asked of the built library."""

    def __init__(self, path: str) -> None:
        self.lib = ctypes.CDLL(path)
        for name in ("kx_action_field_name", "kx_family_column_name"):
            getattr(self.lib, name).restype = ctypes.c_char_p

    def fields(self, code: int) -> list[tuple[str, int]]:
        count = self.lib.kx_action_field_count(code)
        return [(self.lib.kx_action_field_name(code, i).decode(), self.lib.kx_action_field_flags(code, i))
                for i in range(max(count, 0))]

    def columns(self, code: int) -> list[tuple[str, int]]:
        count = self.lib.kx_family_column_count(code)
        return [(self.lib.kx_family_column_name(code, i).decode(), self.lib.kx_family_column_type(code, i))
                for i in range(max(count, 0))]


def camel(name: str) -> str:
    return "".join(part.capitalize() for part in name.split("_"))


def docstring(text: str, indent: str) -> list[str]:
    lines = text.split("\n")
    if len(lines) == 1:
        return [f'{indent}"""{text}"""']
    return [f'{indent}"""{lines[0]}', *[(indent + line) if line else "" for line in lines[1:]], f'{indent}"""']


def wrap(words: str, width: int, indent: str = "") -> list[str]:
    out: list[str] = []
    width -= len(indent)
    line = ""
    for word in words.split():
        if line and len(line) + 1 + len(word) > width:
            out.append(line)
            line = word
        else:
            line = f"{line} {word}" if line else word
    return [indent + part for part in ([*out, line] if line else out)]


def enum_source(spec: CEnum, members: list[tuple[str, int, str]]) -> list[str]:
    doc = [spec.doc, ""]
    for name, value, words in members:
        item = wrap(f"- ``{name[len(spec.prefix):]}`` ({value}){': ' + words if words else ''}", 112)
        doc += [item[0], *["  " + line for line in item[1:]]]
    out = [f"class {spec.py_name}(enum.{spec.base}):", *docstring("\n".join(doc), "    "), ""]
    out += [f"    {name[len(spec.prefix):]} = {value}" for name, value, _ in members]
    return out


def request_source(cls: str, type_name: str, doc: str, fields: list[tuple[str, int]], base: str | None,
                   inherited: set[str], bits: Bits) -> list[str]:
    own = [(name, flags) for name, flags in fields if flags & bits.result == 0 and name not in inherited]
    attributes = []
    for name, flags in fields:
        if flags & bits.result:
            continue
        kind = value_kind(name, bool(flags & bits.number))
        words = _KINDS[kind][2]
        attributes.append(f"    {name}: {words}{'; needed' if flags & bits.required else ''}.")
    text = doc + ("\n\nFields (an empty text or a 0 leaves one as the engine's default):\n\n" + "\n".join(attributes)
                  if attributes else "")
    out = ["@dataclasses.dataclass", f"class {cls}({base or 'Action'}):", *docstring(text, "    "), "",
           f"    TYPE: ClassVar[ActionType] = ActionType.{type_name}"]
    for name, flags in own:
        kind = value_kind(name, bool(flags & bits.number))
        annotation, default, _ = _KINDS[kind]
        out.append(f"    {name}: {annotation} = {default}")
    return out


def column_annotation(name: str, kind: int, bits: Bits) -> str:
    """A record column's annotation: float for a number the library computed; a column with a vocabulary is its
    enum, or the text as it came when it is none of the enum's (the row builder's rule); every other is str."""
    if kind == bits.column_number:
        return "float"
    vocabulary = _VALUES.COLUMN_VOCABULARIES.get(name)
    return f"{vocabulary.__name__} | str" if vocabulary else "str"


def record_source(cls: str, doc: str, columns: list[tuple[str, int]], bits: Bits) -> list[str]:
    out = ["@dataclasses.dataclass(frozen=True)", f"class {cls}:", *docstring(doc or f"A row of {cls}.", "    "), ""]
    out += [f"    {name}: {column_annotation(name, kind, bits)}" for name, kind in columns]
    return out


def generate(header: str, library: Library) -> str:
    enums = parse_enums(header)
    bits = Bits.of(enums)
    out = ['"""The enums and the request and record classes of the C interface, written by gen_types.py.',
           "", "Do not edit: the build writes it from the library, and a test checks that this copy matches.",
           '"""', "", "# fmt: off", "# The annotations are evaluated (no postponed annotations): each field's type is a type at run time.",
           "import dataclasses", "import enum",
           "from decimal import Decimal", "from typing import ClassVar, Union", "",
           "from kestrix._values import Action, OrderStatus, OrderType, Side", "",
           "PriceLike = Union[Decimal, int, float, str]",
           '"""What a price field takes: sent as the exact decimal text of the value."""', ""]
    for spec in _ENUMS:
        out += ["", *enum_source(spec, enums[spec.c_name]), ""]

    made_fields: dict[str, set[str]] = {}
    request_names: list[str] = []
    for c_name, code, words in enums["kx_action_type"]:
        type_name = c_name[len("KX_ACTION_"):]
        fields = library.fields(code)
        cls, doc = _REQUESTS.get(type_name, (camel(type_name), words))
        if cls is None:
            continue
        base = _REQUEST_BASES.get(cls)
        inherited = made_fields.get(base, set()) if base else set()
        out += ["", *request_source(cls, type_name, doc, fields, base, inherited, bits), ""]
        made_fields[cls] = {name for name, flags in fields if flags & bits.result == 0}
        request_names.append(cls)

    shapes: dict[str, list[tuple[str, int]]] = {}
    family_classes: list[tuple[str, str]] = []
    for c_name, code, words in enums["kx_family"]:
        family = c_name[len("KX_"):]
        columns = library.columns(code)
        cls, doc = _RECORDS.get(family, (camel(family) + "Row", words))
        family_classes.append((family, cls))
        if cls in shapes:
            if [name for name, _ in shapes[cls]] != [name for name, _ in columns]:
                raise SystemExit(f"family {family} has other columns than {cls}: {columns}")
            continue
        shapes[cls] = columns
        out += ["", *record_source(cls, doc, columns, bits), ""]

    out += ["", "REQUEST_CLASSES: dict[ActionType, type[Action]] = {",
            *[f"    {cls}.TYPE: {cls}," for cls in request_names], "}",
            '"""The class of each request type (login and logout have calls of their own)."""', "",
            "RECORD_CLASSES: dict[Family, type] = {",
            *[f"    Family.{family}: {cls}," for family, cls in family_classes], "}",
            '"""The row class of each family."""', "",
            "__all__ = [", *wrap(" ".join(f"{name!r}," for name in ["PriceLike", *(e.py_name for e in _ENUMS),
                                                                   *request_names, *dict.fromkeys(
                                                                       cls for _, cls in family_classes),
                                                                   "REQUEST_CLASSES", "RECORD_CLASSES"]),
                                 110, "    "), "]", ""]
    return "\n".join(line.rstrip() for line in out)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--header", required=True, help="kestrix_c.h")
    parser.add_argument("--library", required=True, help="the built libkestrix")
    parser.add_argument("-o", "--output", help="the file to write (default: standard output)")
    parser.add_argument("--check", help="a file that must match what would be written; fails with a diff if not")
    args = parser.parse_args(argv)
    source = generate(Path(args.header).read_text(), Library(args.library))
    if args.check:
        kept = Path(args.check).read_text()
        if kept != source:
            import difflib

            sys.stdout.writelines(difflib.unified_diff(kept.splitlines(True), source.splitlines(True), args.check,
                                                       "written from the library"))
            print(f"\n{args.check} does not match the library: run gen_types.py with -o {args.check}",
                  file=sys.stderr)
            return 1
        return 0
    if args.output:
        Path(args.output).parent.mkdir(parents=True, exist_ok=True)
        Path(args.output).write_text(source)
    else:
        sys.stdout.write(source)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
