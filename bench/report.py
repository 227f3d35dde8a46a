#!/usr/bin/env python3
"""Prints the benchmark table: each figure, its floor or peer, the ratio, the
target and whether it is met, from Google Benchmark JSON files and the data
file that pairs figures with references and targets.

    report.py RESULTS_DIR TARGETS_TSV

A figure or reference is written NAME[@METRIC]: NAME is a benchmark's run name
without the parts that say how it ran (iterations:N, repeats:N, real_time,
manual_time); METRIC is "time" (real time per
iteration, the default) or the name of a user counter. The median of the
repetitions is used when there are several."""

import glob
import json
import os
import re
import sys

TIME_SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# Parts of a run name that say how it was run, not what: left out when matching.
HOW_RUN = re.compile(r"^((iterations|repeats|threads):\d+|real_time|manual_time|process_time)$")


def normalise(name):
    return "/".join(part for part in name.split("/") if not HOW_RUN.match(part))


def load_runs(folder):
    """run name -> {"median": entry or None, "runs": [entries], "error": text or None}"""
    runs = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            print(f"warning: {os.path.basename(path)} unreadable: {e}", file=sys.stderr)
            continue
        for entry in data.get("benchmarks", []):
            name = normalise(entry.get("run_name", entry.get("name")))
            slot = runs.setdefault(name, {"median": None, "runs": [], "error": None})
            if entry.get("error_occurred"):
                slot["error"] = entry.get("error_message", "failed")
            elif entry.get("run_type") == "aggregate":
                if entry.get("aggregate_name") == "median":
                    slot["median"] = entry
            else:
                slot["runs"].append(entry)
    return runs


def metric_value(entry, metric):
    if metric == "time":
        return entry["real_time"] * TIME_SCALE[entry.get("time_unit", "ns")]
    value = entry.get(metric)
    return float(value) if value is not None else None


def lookup(runs, key):
    """(value, None) or (None, reason)"""
    name, _, metric = key.partition("@")
    metric = metric or "time"
    slot = runs.get(normalise(name))
    if slot is None:
        return None, "no result"
    if slot["error"]:
        return None, slot["error"]
    entry = slot["median"] or (slot["runs"][0] if slot["runs"] else None)
    if entry is None:
        return None, "no result"
    if len(slot["runs"]) > 1 and slot["median"] is None:
        values = sorted(v for v in (metric_value(e, metric) for e in slot["runs"]) if v is not None)
        if values:
            return values[len(values) // 2], None
    value = metric_value(entry, metric)
    if value is None:
        return None, f"no {metric} figure"
    return value, None


def show(value, key):
    _, _, metric = key.partition("@")
    if not metric or metric == "time" or metric.endswith("_ns"):
        for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
            if value >= scale:
                return f"{value / scale:.3g} {unit}"
        return f"{value:.3g} ns"
    if metric.endswith("/s"):
        for unit, scale in (("G", 1e9), ("M", 1e6), ("k", 1e3)):
            if value >= scale:
                return f"{value / scale:.3g}{unit} {metric}"
        return f"{value:.3g} {metric}"
    return f"{value:.4g} {metric}"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    runs = load_runs(sys.argv[1])
    rows = []
    with open(sys.argv[2], encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.rstrip("\n").split("\t")
            cells += [""] * (6 - len(cells))
            rows.append(cells[:6])

    print("| figure | value | against | reference | ratio | target | met |")
    print("|---|---|---|---|---|---|---|")
    met_count = missed = unmeasured = 0
    for label, figure, reference, relation, target, missing in rows:
        value, why = lookup(runs, figure)
        if value is None:
            reason = missing or why
            print(f"| {label} | not measured: {reason} | | | | {relation_text(relation, target)} | — |")
            if relation in ("le", "ge"):
                unmeasured += 1
            continue
        ref_text, ratio, ref_value = "", None, None
        if reference and reference != "-":
            ref_value, ref_why = lookup(runs, reference)
            ref_text = show(ref_value, reference) if ref_value is not None else f"not measured: {ref_why}"
            if ref_value:
                ratio = value / ref_value
        against = reference.partition("@")[0] if reference and reference != "-" else ""
        compared = ratio if (reference and reference != "-") else value
        verdict = "—"
        if relation in ("le", "ge"):
            if compared is None:
                verdict = "not measured"
                unmeasured += 1
            else:
                ok = compared <= float(target) if relation == "le" else compared >= float(target)
                verdict = "met" if ok else "**missed**"
                met_count += ok
                missed += not ok
        ratio_text = f"{ratio:.3g}" if ratio is not None else ""
        print(f"| {label} | {show(value, figure)} | {against} | {ref_text} | {ratio_text} | "
              f"{relation_text(relation, target)} | {verdict} |")
    print()
    print(f"targets met: {met_count}, missed: {missed}, not measured: {unmeasured}")
    return 0


def relation_text(relation, target):
    if relation == "le":
        return f"≤ {target}"
    if relation == "ge":
        return f"≥ {target}"
    return ""


if __name__ == "__main__":
    sys.exit(main())
