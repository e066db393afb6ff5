#!/usr/bin/env bash
# Times preprocessing a whole source tree (by default the Haxe standard library) with
# hyperfine, and writes the tables into their own section of bench/RESULTS.md (between the
# "trees" markers; the rest of the file stays):
#
# - three ways over the tree: one ondrel call on the directory, a shell loop of single-file
#   runs, and xargs -P$(nproc) over single-file runs;
# - one call against `cp -r` of the same tree in the same hyperfine run, fresh (into an
#   empty folder) and again over its own unchanged output, on all cores and on two
#   (`taskset -c 0,1`), for the tree and for a generated tree of 50,000 small files.
#
#   bench/trees.sh [TREE]      ONDREL=path/to/ondrel   BENCH_WORK=scratch dir   TREE_RUNS=n
#                              SMALL_FILES=n (50000; 0 leaves the generated tree out)
#
# Without ONDREL it builds build-release/ondrel. Every file's output goes to a scratch
# directory, never into the tree or the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tree=${1:-/usr/share/haxe/std}
runs=${TREE_RUNS:-10}
[ -d "$tree" ] || { echo "no tree at $tree" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/bench installs it)" >&2; exit 1; }

ondrel=${ONDREL:-}
if [ -z "$ondrel" ]; then
  cmake --preset release >/dev/null
  cmake --build build-release -j 6 --target ondrel >/dev/null
  ondrel=$root/build-release/ondrel
fi

work=$(mktemp -d "${BENCH_WORK:-/tmp}/ondrel-trees-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$tree" && find . -name '*.hx' -type f | sed 's|^\./||' | sort) >"$work/list"
files=$(wc -l <"$work/list")
bytes=$(cd "$tree" && tr '\n' '\0' <"$work/list" | xargs -0 cat | wc -c)
# The single-file runs need the output folders; making them is not part of what is timed.
for out in loop xargs; do
  mkdir -p "$work/$out"
  (grep / "$work/list" || true) | sed 's|/[^/]*$||' | sort -u | (cd "$work/$out" && xargs -r mkdir -p)
done
cpus=$(nproc)
load=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo "?")  # other work on the machine skews all three

# Some files of the standard library stop with an error (conditions ondrel does not read, an
# #error): every way runs them all and exits 1, hence -i.
# Each way writes every output afresh, as none is there yet (an output that already holds
# the result is left alone, which the second table below times).
hyperfine -i --warmup 1 --runs "$runs" --export-json "$work/trees.json" \
  --prepare "rm -rf '$work/one'" \
  --prepare "find '$work/loop' -type f -delete" \
  --prepare "find '$work/xargs' -type f -delete" \
  -n "one call" "'$ondrel' '$tree' /o:'$work/one'" \
  -n "shell loop" "while read -r f; do '$ondrel' '$tree/'\"\$f\" /o:'$work/loop/'\"\$f\"; done < '$work/list'" \
  -n "xargs -P$cpus" "xargs -P$cpus -I{} '$ondrel' '$tree/{}' /o:'$work/xargs/{}' < '$work/list'" \
  >"$work/hyperfine.txt" 2>&1 || { cat "$work/hyperfine.txt" >&2; exit 1; }

# The three ways must agree on every output (the one call's manifest aside).
diff -r -x .ondrel-manifest "$work/one" "$work/loop" >/dev/null &&
  diff -r -x .ondrel-manifest "$work/one" "$work/xargs" >/dev/null ||
  { echo "the outputs of the three ways differ" >&2; exit 1; }

# One call against cp -r, in one hyperfine run per tree and number of cores: fresh (each
# run into a folder emptied first, as cp -r gets) and again over its own unchanged output.
small=${SMALL_FILES:-50000}
if [ "$small" -gt 0 ]; then
  python3 - "$work/small" "$small" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
# 100 files a folder, ten folders in each of the top ones: the shape of a large library.
for i in range(count):
    folder = os.path.join(root, f"pack{i // 1000:03d}", f"sub{i // 100 % 10}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"Class{i % 100:02d}.hx"), "w") as f:
        f.write(f"package pack.sub;\n\nclass Class{i} {{\n#if js\n\tpublic function new() {{}}\n"
                f"#else\n\tpublic function new() trace({i});\n#end\n}}\n")
PY
fi
copy_runs() {  # NAME TREE TASKSET...
  local name=$1 from=$2
  shift 2
  local pin="$*"
  "$ondrel" "$from" /o:"$work/$name-again" /d:js >/dev/null || true
  hyperfine -i --warmup 1 --runs "$runs" --export-json "$work/$name.json" \
    --prepare "rm -rf '$work/$name-cp'" -n "cp -r" "$pin cp -r '$from' '$work/$name-cp'" \
    --prepare "rm -rf '$work/$name-fresh'" -n "fresh" "$pin '$ondrel' '$from' /o:'$work/$name-fresh' /d:js" \
    --prepare "true" -n "again" "$pin '$ondrel' '$from' /o:'$work/$name-again' /d:js" \
    >"$work/$name.txt" 2>&1 || { cat "$work/$name.txt" >&2; exit 1; }
}
copy_runs std-all "$tree"
copy_runs std-two "$tree" taskset -c 0,1
if [ "$small" -gt 0 ]; then
  copy_runs small-all "$work/small"
  copy_runs small-two "$work/small" taskset -c 0,1
fi

section=$(python3 - "$work/trees.json" "$tree" "$files" "$bytes" "$cpus" "$load" "$work" "$small" <<'PY'
import json, sys
data, tree, files, size, cpus, load = json.load(open(sys.argv[1])), sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
r = {x["command"]: x for x in data["results"]}
one, loop, xargs = r["one call"], r["shell loop"], r[f"xargs -P{cpus}"]
ms = lambda x: f"{x['mean'] * 1000:.1f} ± {x['stddev'] * 1000:.1f} ms"
lines = [
    f"{tree}: {files} files, {size / 1e6:.1f} MB, {cpus} cores (load average {load} at the start); "
    f"mean ± σ of {len(one['times'])} runs (hyperfine).",
    "",
    "| Way | Time | Per file | One call is faster by |",
    "|---|---|---|---|",
]
for name, x in (("one call (`ondrel DIR /o:OUT`)", one), ("shell loop of single-file runs", loop),
                (f"`xargs -P{cpus}` over single-file runs", xargs)):
    lines.append(f"| {name} | {ms(x)} | {x['mean'] / files * 1e6:.1f} µs | {x['mean'] / one['mean']:.1f}× |")
loop_ratio, xargs_ratio = loop["mean"] / one["mean"], xargs["mean"] / one["mean"]
ok = loop_ratio >= 20 and xargs_ratio > 1
lines += ["", f"Goal (≥ 20× the loop, faster than xargs): {'met' if ok else 'NOT met'} "
              f"({loop_ratio:.1f}× the loop, {xargs_ratio:.1f}× xargs)."]

work, small = sys.argv[7], int(sys.argv[8])
lines += ["", "Against `cp -r` of the same tree, in one hyperfine run for each row (`/d:js`; fresh: "
          "into an emptied folder, as `cp -r` gets it; again: over its own unchanged output):", "",
          "| Tree | Cores | `cp -r` | fresh | again | fresh / `cp -r` | again / `cp -r` |",
          "|---|---|---|---|---|---|---|"]
goals = []
shapes = [("std", f"{tree} ({files} files)")]
if small > 0:
    shapes.append(("small", f"generated, {small} small files"))
for key, label in shapes:
    for cores, pinned in (("all", cpus), ("two", "2 (`taskset -c 0,1`)")):
        rr = {x["command"]: x for x in json.load(open(f"{work}/{key}-{cores}.json"))["results"]}
        cp, fresh, again = rr["cp -r"], rr["fresh"], rr["again"]
        fr, ar = fresh["mean"] / cp["mean"], again["mean"] / cp["mean"]
        goals.append((fr <= 1.0 and ar <= 0.5, f"{label} on {pinned}"))
        lines.append(f"| {label} | {pinned} | {ms(cp)} | {ms(fresh)} | {ms(again)} | {fr:.2f} | {ar:.2f} |")
met = [g for g in goals if g[0]]
lines += ["", f"Goal (fresh ≤ 1.00 of `cp -r`, again ≤ 0.50): met in {len(met)} of {len(goals)} rows"
          + ("" if len(met) == len(goals) else
             "; NOT met for " + ", ".join(name for ok, name in goals if not ok)) + "."]
print("\n".join(lines))
PY
)
echo "$section"

results=bench/RESULTS.md
begin='<!-- trees:begin (bench/trees.sh writes this section) -->'
end='<!-- trees:end -->'
python3 - "$results" "$begin" "$end" "$section" <<'PY'
import os, sys
path, begin, end, section = sys.argv[1:]
text = open(path).read() if os.path.exists(path) else "# Benchmark results\n"
block = f"{begin}\n## Directory trees (bench/trees.sh)\n\n{section}\n{end}"
if begin in text and end in text:
    head, rest = text.split(begin, 1)
    text = head + block + rest.split(end, 1)[1]
else:
    text = text.rstrip("\n") + "\n\n" + block + "\n"
open(path, "w").write(text)
PY
echo "wrote its section of $results"
