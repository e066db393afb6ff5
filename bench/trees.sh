#!/usr/bin/env bash
# Times preprocessing a whole source tree (by default the Haxe standard library) three
# ways with hyperfine: one ondrel call on the directory, a shell loop of single-file runs,
# and xargs -P$(nproc) over single-file runs. Prints a table and writes it into its own
# section of bench/RESULTS.md (between the "trees" markers; the rest of the file stays).
#
#   bench/trees.sh [TREE]      ONDREL=path/to/ondrel   BENCH_WORK=scratch dir   TREE_RUNS=n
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
hyperfine -i --warmup 1 --runs "$runs" --export-json "$work/trees.json" \
  -n "one call" "'$ondrel' '$tree' /o:'$work/one'" \
  -n "shell loop" "while read -r f; do '$ondrel' '$tree/'\"\$f\" /o:'$work/loop/'\"\$f\"; done < '$work/list'" \
  -n "xargs -P$cpus" "xargs -P$cpus -I{} '$ondrel' '$tree/{}' /o:'$work/xargs/{}' < '$work/list'" \
  >"$work/hyperfine.txt" 2>&1 || { cat "$work/hyperfine.txt" >&2; exit 1; }

# The three ways must agree on every output.
diff -r "$work/one" "$work/loop" >/dev/null && diff -r "$work/one" "$work/xargs" >/dev/null ||
  { echo "the outputs of the three ways differ" >&2; exit 1; }

section=$(python3 - "$work/trees.json" "$tree" "$files" "$bytes" "$cpus" "$load" <<'PY'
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
