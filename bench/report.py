#!/usr/bin/env python3
"""Prints the benchmark table: each figure, its floor or peer, the ratio, the
target and whether it is met, from Google Benchmark JSON files and the data
file that pairs figures with references and targets.

    report.py RESULTS_DIR TARGETS_TSV

A figure or reference is written NAME[@METRIC]: NAME is a benchmark's run name
without the parts that say how it ran (iterations:N, repeats:N, real_time,
manual_time); METRIC is "time" (real time per
iteration, the default), "cpu" (the thread's CPU time per iteration, for
single-threaded work on a shared machine: time the thread was not running is
left out), the name of a user counter, or "time/COUNTER" and "cpu/COUNTER"
(per unit of that counter, e.g. per field). Every figure is shown with the
minimum, median and maximum of its repetitions; a ratio is taken per
repetition against the reference's repetition of the same index and shown
the same way; met or missed is judged on the median ratio."""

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
    """run name -> {"runs": [entries in repetition order], "error": text or None}"""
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
            slot = runs.setdefault(name, {"runs": [], "error": None})
            if entry.get("error_occurred"):
                slot["error"] = entry.get("error_message", "failed")
            elif entry.get("run_type") != "aggregate":
                slot["runs"].append(entry)
    for slot in runs.values():
        slot["runs"].sort(key=lambda e: e.get("repetition_index", 0))
    return runs


def metric_value(entry, metric):
    """metric: "time", a counter's name, or "time/COUNTER" (time per unit of a counter)."""
    if metric in ("time", "cpu"):
        return entry["real_time" if metric == "time" else "cpu_time"] * TIME_SCALE[entry.get("time_unit", "ns")]
    base, slash, counter = metric.partition("/")
    if slash and base in ("time", "cpu"):
        per = entry.get(counter)
        return metric_value(entry, base) / float(per) if per else None
    value = entry.get(metric)
    return float(value) if value is not None else None


def lookup(runs, key):
    """([value per repetition], None) or (None, reason)"""
    name, _, metric = key.partition("@")
    metric = metric or "time"
    slot = runs.get(normalise(name))
    if slot is None:
        return None, "no result"
    if slot["error"]:
        return None, slot["error"]
    values = [v for v in (metric_value(e, metric) for e in slot["runs"]) if v is not None]
    if not values:
        return None, f"no {metric} figure"
    return values, None


def spread(values):
    """(min, median, max)"""
    ordered = sorted(values)
    return ordered[0], ordered[len(ordered) // 2], ordered[-1]


def ratios(values, references):
    """The ratio of each repetition to the reference's repetition of the same
    index (the two were taken in the same process, interleaved); a figure
    taken once is set against every repetition of the other."""
    if len(values) == 1 or len(references) == 1:
        return [v / r for v in values for r in references if r]
    return [v / r for v, r in zip(values, references) if r]


def show(value, key):
    _, _, metric = key.partition("@")
    if not metric or metric.partition("/")[0] in ("time", "cpu") or metric.endswith("_ns"):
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

    print("| figure | value: median (min – max) | against | reference: median (min – max) | ratio: median (min – max) "
          "| target | met |")
    print("|---|---|---|---|---|---|---|")
    met_count = missed = unmeasured = 0
    for label, figure, reference, relation, target, missing in rows:
        values, why = lookup(runs, figure)
        if values is None:
            reason = missing or why
            print(f"| {label} | not measured: {reason} | | | | {relation_text(relation, target)} | — |")
            if relation in ("le", "ge"):
                unmeasured += 1
            continue
        has_reference = bool(reference) and reference != "-"
        ref_text, ratio_text, compared = "", "", spread(values)[1]
        if has_reference:
            ref_values, ref_why = lookup(runs, reference)
            if ref_values is None:
                ref_text, compared = f"not measured: {ref_why}", None
            else:
                ref_text = show_spread(ref_values, reference)
                pairs = ratios(values, ref_values)
                compared = spread(pairs)[1] if pairs else None
                ratio_text = spread_text(pairs, lambda r: f"{r:.3g}") if pairs else ""
        against = reference.partition("@")[0] if has_reference else ""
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
        print(f"| {label} | {show_spread(values, figure)} | {against} | {ref_text} | {ratio_text} | "
              f"{relation_text(relation, target)} | {verdict} |")
    print()
    print(f"targets met: {met_count}, missed: {missed}, not measured: {unmeasured} "
          f"(verdicts on the median; one repetition of a figure taken once)")
    return 0


def show_spread(values, key):
    return spread_text(values, lambda v: show(v, key))


def spread_text(values, form):
    low, median, high = spread(values)
    if len(values) == 1:
        return form(median)
    return f"{form(median)} ({form(low)} – {form(high)}, n={len(values)})"


def relation_text(relation, target):
    if relation == "le":
        return f"≤ {target}"
    if relation == "ge":
        return f"≥ {target}"
    return ""


if __name__ == "__main__":
    sys.exit(main())
