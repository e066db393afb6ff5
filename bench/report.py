#!/usr/bin/env python3
"""Writes bench/RESULTS.md from the measurements scripts/bench leaves in its results folder.

usage: report.py RESULTS_DIR OUT.md

Everything else is generated; of an existing OUT.md, the section bench/trees.sh writes and
the "## Notes" section (the hand-written reasons for missed goals) are kept as they stand.
"""

import datetime
import json
import os
import platform
import re
import statistics
import subprocess
import sys

MB = 1 << 20
# bench/trees.sh writes its own section between these markers; it is kept as it stands.
TREES_BEGIN = "<!-- trees:begin"
TREES_END = "<!-- trees:end -->"
SHAPES = [
    ("haxe", "Haxe-like text (standard library statistics)"),
    ("dense", "dense: 2.1 directives per KB"),
    ("lines", "short lines (10^7 in 32 MB)"),
    ("oneline", "one line"),
    ("strings", "mostly string literals"),
    ("comments", "all block comments"),
]


def run(cmd):
    try:
        done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              check=False)
        return done.stdout.strip()
    except OSError:
        return ""


def load(results, name):
    path = os.path.join(results, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def means(data):
    """Command name -> median seconds (steadier than the mean on a shared machine)."""
    return {r["command"]: r["median"] for r in data["results"]} if data else {}


def peak_kb(results, name):
    path = os.path.join(results, f"memory-{name}.txt")
    if not os.path.exists(path):
        return None
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", open(path).read())
    return int(m.group(1)) if m else None


def fmt(x, digits=0):
    return f"{x:,.{digits}f}"


def machine():
    model = ""
    for line in run(["lscpu"]).splitlines():
        if line.startswith("Model name:"):
            model = line.split(":", 1)[1].strip()
    mem = ""
    if os.path.exists("/proc/meminfo"):
        m = re.search(r"MemTotal:\s+(\d+) kB", open("/proc/meminfo").read())
        if m:
            mem = f"{int(m.group(1)) / (1 << 20):.0f} GB"
    return f"{model}, {os.cpu_count()} cores, {mem} memory, Linux {platform.release()}"


def goal(met, text, shortfall):
    return f"| {text} | {'met' if met else 'missed'} | {'' if met else shortfall} |"


LEVEL_NAMES = {"scalar": "scalar", "sse2": "SSE2", "avx2": "AVX2"}


def level_table(results, sizes):
    """The scan levels side by side per shape, through the streams and in memory."""
    path = os.path.join(results, "levels")
    if not os.path.exists(path):
        return []
    levels = open(path).read().split()
    heads = [f"stream {LEVEL_NAMES.get(l, l)}" for l in levels] + \
            [f"text {LEVEL_NAMES.get(l, l)}" for l in levels]
    rows = []
    for shape, title in SHAPES:
        stream = means(load(results, f"levels-{shape}.json"))
        text_path = os.path.join(results, f"levels-text-{shape}.txt")
        if not stream or shape not in sizes or not os.path.exists(text_path):
            continue
        text = {}
        for line in open(text_path):
            parts = line.split()
            if len(parts) == 2:
                text.setdefault(parts[0], []).append(float(parts[1]))
        cells = [fmt(sizes[shape] / stream[l]) if l in stream else "-" for l in levels]
        cells += [fmt(statistics.median(text[l])) if l in text else "-" for l in levels]
        rows.append(f"| {title} | " + " | ".join(cells) + " |")
    if not rows:
        return []
    return ["", "## Scan levels", "",
            "MB/s at each level this processor runs, picked with `ONDREL_SCAN_LEVEL` (note [scan",
            "levels] in src/ondrel/scan/scan.cpp), pinned to one core where the machine has two.",
            "The run loop has a scalar and an SSE2 form; at AVX2 it runs the SSE2 one over the",
            "AVX2 whole-stretch scans (line breaks, blanking). Stream: `ondrel IN /so`, the levels",
            "in one hyperfine run. Text: `bench/text_bench` (preprocessString in memory, the",
            "median of its calls), the levels' runs alternating, the median of the runs.", "",
            "| input | " + " | ".join(heads) + " |",
            "|---|" + "---|" * len(heads)] + rows


def main():
    results, out = sys.argv[1], sys.argv[2]
    notes = "## Notes\n\n(none yet)\n"
    trees_block = ""
    if os.path.exists(out):
        old = open(out).read()
        if TREES_BEGIN in old and TREES_END in old:
            start = old.index(TREES_BEGIN)
            trees_block = old[start:old.index(TREES_END, start) + len(TREES_END)]
        if "## Notes" in old:
            notes = old[old.index("## Notes"):]

    commit = run(["git", "rev-parse", "--short", "HEAD"])
    if run(["git", "status", "--porcelain", "--untracked-files=no", "--", ".",
            ":!bench/RESULTS.md"]):
        commit += " (with local changes)"
    conditions = open(os.path.join(results, "conditions")).read().strip()
    lines = [
        "# Benchmark results",
        "",
        "Written by `scripts/bench`; see the README. MB = 2^20 bytes; inputs in the page",
        "cache, output to /dev/null unless said otherwise; times are hyperfine medians. Ratios",
        "taken within one hyperfine run are what count: absolute figures drift with the",
        "machine's load.",
        "",
        f"- Date: {datetime.datetime.utcnow().strftime('%Y-%m-%d %H:%M UTC')}",
        f"- Machine: {machine()}; load average at the start "
        f"{open(os.path.join(results, 'load')).read().strip() if os.path.exists(os.path.join(results, 'load')) else '?'}",
        f"- ondrel: commit {commit}, Release build; {run(['hyperfine', '--version'])}; "
        f"{(run(['unifdef', '-V']).splitlines() or ['unifdef'])[0].replace('Version: ', '').strip()}",
        f"- Conditions in the inputs: "
        f"{'with values' if conditions == 'values' else 'identifiers only (this ondrel rejects values)'}",
        "",
        "## Throughput",
        "",
        "Output to /dev/null. The floor is `bench/floor`: Haxe's lexical states and the line",
        "count alone, with AVX2, and no directive, condition or output.",
        "",
        "| input | ondrel MB/s | floor MB/s | cat MB/s | unifdef MB/s | ondrel / floor | "
        "ondrel / unifdef | ondrel / cat |",
        "|---|---|---|---|---|---|---|---|",
    ]
    speed = {}
    ratio_unifdef = {}
    ratio_floor = {}
    sizes = {}
    for shape, title in SHAPES:
        data = load(results, f"shape-{shape}.json")
        if not data:
            continue
        size = int(open(os.path.join(results, f"shape-{shape}.bytes")).read()) / MB
        sizes[shape] = size
        m = means(data)
        rate = {k: size / v for k, v in m.items()}
        speed[shape] = rate["ondrel"]
        ratio_unifdef[shape] = rate["ondrel"] / rate["unifdef"]
        floor = rate.get("floor")
        if floor:
            ratio_floor[shape] = rate["ondrel"] / floor
        lines.append(
            f"| {title}, {size:.0f} MB | {fmt(rate['ondrel'])} | "
            f"{fmt(floor) if floor else '-'} | {fmt(rate['cat'])} | "
            f"{fmt(rate['unifdef'])} | {f'{ratio_floor[shape]:.2f}' if floor else '-'} | "
            f"{ratio_unifdef[shape]:.1f} | {rate['ondrel'] / rate['cat']:.2f} |")

    # The same under taskset on two cores, and the fresh-file runs on both.
    ratio_floor_two = {}
    two_rows = []
    for shape, title in SHAPES:
        m = means(load(results, f"shape-two-{shape}.json"))
        if not m or shape not in sizes:
            continue
        rate = {k: sizes[shape] / v for k, v in m.items()}
        floor = rate.get("floor")
        if floor:
            ratio_floor_two[shape] = rate["ondrel"] / floor
        two_rows.append(
            f"| {title} | {fmt(rate['ondrel'])} | {fmt(floor) if floor else '-'} | "
            f"{f'{ratio_floor_two[shape]:.2f}' if floor else '-'} |")
    if two_rows:
        lines += ["", "### On two cores (`taskset -c 0,1`)", "",
                  "| input | ondrel MB/s | floor MB/s | ondrel / floor |", "|---|---|---|---|"]
        lines += two_rows

    file_ratio = {}
    file_ratio_two = {}
    file_rows = []
    for shape, title in SHAPES:
        m = means(load(results, f"file-{shape}.json"))
        if not m or shape not in sizes:
            continue
        file_ratio[shape] = m["cat"] / m["ondrel"]
        two = means(load(results, f"file-two-{shape}.json"))
        if two:
            file_ratio_two[shape] = two["cat"] / two["ondrel"]
        file_rows.append(
            f"| {title} | {fmt(sizes[shape] / m['ondrel'])} | {fmt(sizes[shape] / m['cat'])} | "
            f"{file_ratio[shape]:.2f} | "
            f"{f'{file_ratio_two[shape]:.2f}' if shape in file_ratio_two else '-'} |")
    if file_rows:
        lines += ["", "## Writing a fresh file", "",
                  "Each run writes a file that does not exist yet (`ondrel IN /o:OUT` against "
                  "`cat IN > OUT`,", "both started through `sh -c`).", "",
                  "| input | ondrel MB/s | cat MB/s | ondrel / cat | on two cores: ondrel / cat |",
                  "|---|---|---|---|---|"]
        lines += file_rows

    lines += level_table(results, sizes)

    per = means(load(results, "perfile.json"))
    per_plain = means(load(results, "perfile-plain.json"))
    for title, data, names in [("dense directives", per, ["ondrel", "cat", "unifdef", "true"]),
                               ("without a directive", per_plain, ["ondrel", "cat", "true"])]:
        if not data:
            continue
        lines += ["", f"## Time per file (1,000 files of 4 KB, {title})", "",
                  "| command | ms per file | ms per file above /bin/true |", "|---|---|---|"]
        for name in names:
            ms = data[name]  # seconds for 1,000 files = ms per file
            lines.append(f"| {name} | {ms:.3f} | {ms - data['true']:.3f} |")

    big = open(os.path.join(results, "linear.sizes")).read().split()[1] if os.path.exists(
        os.path.join(results, "linear.sizes")) else "256"
    lines += ["", f"## Peak memory ({big} MB inputs)", "", "| input | peak RSS MB |", "|---|---|"]
    peaks = {}
    for shape, title in SHAPES:
        kb = peak_kb(results, shape)
        if kb is not None:
            peaks[shape] = kb / 1024
            lines.append(f"| {title} | {kb / 1024:.1f} |")

    lines += ["", "## Condition of 10^6 nested parentheses", ""]
    parens = means(load(results, "parens.json"))
    parens_kb = peak_kb(results, "parens")
    err_path = os.path.join(results, "parens-error.txt")
    parens_error = open(err_path).read().strip() if os.path.exists(err_path) else ""
    if parens:
        lines.append(f"{parens['parens']:.3f} s, peak RSS {parens_kb / 1024:.1f} MB.")
    else:
        lines.append(f"ondrel fails: `{parens_error[:300]}`")

    lines += ["", "## Linearity (Haxe-like text)", ""]
    linear = means(load(results, "linear.json"))
    linear_ratio = None
    if linear:
        small, big = open(os.path.join(results, "linear.sizes")).read().split()
        linear_ratio = linear["whole"] / linear["quarter"]
        lines.append(f"{small} MB: {linear['quarter']:.3f} s; {big} MB: {linear['whole']:.3f} s; "
                     f"ratio {linear_ratio:.2f} (4 would be exactly linear).")

    if trees_block:
        lines += ["", trees_block]

    lines += ["", "## Goals", "", "| goal | result | by how much |", "|---|---|---|"]
    if "haxe" in speed:
        s, r = speed["haxe"], ratio_unifdef["haxe"]
        lines.append(goal(s >= 2000 and r >= 45, "Haxe-like text >= 2,000 MB/s and >= 45 x unifdef",
                          f"{fmt(s)} MB/s" + (f", {(1 - s / 2000) * 100:.0f} % short" if s < 2000 else "")
                          + f"; {r:.1f} x unifdef"))
    if "dense" in speed:
        s = speed["dense"]
        lines.append(goal(s >= 1300, "dense >= 1,300 MB/s",
                          f"{fmt(s)} MB/s, {(1 - s / 1300) * 100:.0f} % short"))
    if speed:
        worst = min(speed, key=speed.get)
        below = [f"{k}: {fmt(v)} MB/s" for k, v in speed.items() if v < 1000]
        lines.append(goal(speed[worst] >= 1000, "no shape below 1,000 MB/s", "; ".join(below)))
    if peaks:
        worst = max(peaks, key=peaks.get)
        lines.append(goal(peaks[worst] < 8, f"peak memory < 8 MB up to {big} MB",
                          f"{worst}: {peaks[worst]:.1f} MB"))
    if parens and parens_kb is not None:
        t, m = parens["parens"], parens_kb / 1024
        lines.append(goal(t < 0.1 and m < 32, "10^6 parentheses < 0.1 s and < 32 MB",
                          f"{t:.3f} s, {m:.1f} MB"))
    else:
        lines.append(goal(False, "10^6 parentheses < 0.1 s and < 32 MB", "fails"))
    if per:
        o, c = per["ondrel"], per["cat"]
        lines.append(goal(o <= c, "per-file time <= cat's",
                          f"{o:.3f} ms vs {c:.3f} ms ({(o / c - 1) * 100:.0f} % slower)"))
    if per_plain:
        o, c = per_plain["ondrel"], per_plain["cat"]
        lines.append(goal(o < c, "a 4 KB file without directives faster than cat",
                          f"{o:.3f} ms vs {c:.3f} ms ({(o / c - 1) * 100:.0f} % slower)"))
    for label, ratios in [("", ratio_floor), (" (two cores)", ratio_floor_two)]:
        if ratios:
            below = [f"{k}: {v:.2f}" for k, v in ratios.items() if v < 0.8]
            lines.append(goal(not below, f"every shape >= 0.8 of the floor{label}",
                              "; ".join(below)))
    for label, ratios in [("", file_ratio), (" (two cores)", file_ratio_two)]:
        if ratios:
            below = [f"{k}: {v:.2f}" for k, v in ratios.items() if v < 0.7]
            lines.append(goal(not below, f"a fresh file written at >= 0.7 of cat{label}",
                              "; ".join(below)))
    if linear_ratio is not None:
        lines.append(goal(linear_ratio <= 4.2, "4 x the size takes at most 4.2 x the time",
                          f"{linear_ratio:.2f} x"))

    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n\n" + notes)


if __name__ == "__main__":
    main()
