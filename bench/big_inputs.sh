#!/usr/bin/env bash
# Huge inputs the test suite cannot hold: ondrel must handle each in memory that does not
# grow with the input, with exact positions past 32 bits.
#
#   bench/big_inputs.sh [ONDREL]     (default: build-release/ondrel, built when missing)
#
# Measures, for each input, the time and the peak resident memory (/usr/bin/time -v) and
# checks the output (length, and bytes where that is cheap) or the exact error line:
#   - one line of 1 GiB (no line break at all), copied unchanged;
#   - 10^7 short lines, with an error on the last line that names line 10000001;
#   - one line of 2^31 + 100 bytes ending in "#x": the column past 2^31 in the message;
#   - 2^31 + 1 line feeds before an error: the line number past 2^31 (BIG_LINES=1 only:
#     2 GiB more on disk and a few seconds);
#   - 10^5 nested #if blocks, and a condition of 10^6 nested parentheses.
# Inputs go to BIG_WORK (default /tmp/ondrel-big) and are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

ondrel=${1:-build-release/ondrel}
if [ ! -x "$ondrel" ]; then
  cmake --preset release >/dev/null
  cmake --build build-release -j 6 --target ondrel >/dev/null
fi
work=${BIG_WORK:-/tmp/ondrel-big}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
failures=0

# measure NAME EXPECTED-EXIT EXPECTED-STDOUT-LINE-OR-EMPTY ARGS...
measure() {
  local name=$1 want_exit=$2 want_line=$3
  shift 3
  local exit=0
  /usr/bin/time -v -o "$work/time.txt" "$ondrel" "$@" >"$work/out.txt" 2>"$work/err.txt" || exit=$?
  # With /so the message is on standard error, after /o: on standard output.
  if [ -s "$work/err.txt" ]; then cp "$work/err.txt" "$work/out.txt"; fi
  local rss secs
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
  local verdict=ok
  if [ "$exit" != "$want_exit" ]; then verdict="FAILED (exit $exit, expected $want_exit)"; fi
  if [ -n "$want_line" ] && [ "$(tail -n 1 "$work/out.txt" | tr -d '\r')" != "$want_line" ]; then
    verdict="FAILED (message: $(tail -n 1 "$work/out.txt" | head -c 200))"
  fi
  [ "$verdict" = ok ] || failures=$((failures + 1))
  printf '%-34s %9s  peak %7.1f MB  %s\n' "$name" "$secs" "$(awk "BEGIN {print $rss / 1024}")" "$verdict"
}

# One line of 1 GiB, copied unchanged.
head -c $((1 << 30)) < <(yes 'value = other * 2 + (x - 1); ' | tr -d '\n') > "$work/oneline.hx"
measure "1 GiB on one line" 0 "" "$work/oneline.hx" "/o:$work/oneline.out"
if ! cmp -s "$work/oneline.hx" "$work/oneline.out"; then
  echo "  FAILED: the output differs from the input"; failures=$((failures + 1))
fi
rm -f "$work/oneline.out"

# 10^7 short lines, then an unknown directive on line 10^7 + 1.
{ head -n 10000000 < <(yes 'x = 1;'); printf '  #x'; } > "$work/lines.hx"
measure "10^7 short lines" 1 "$work/lines.hx:10000001: character 4 : Invalid preprocessor directive '#x'" \
  "$work/lines.hx" /so

# A column past 2^31: the message counts it in full.
{ head -c $(((1 << 31) + 100)) < <(yes 'abcdefg' | tr -d '\n'); printf '#x'; } > "$work/column.hx"
measure "one line of 2^31 + 100 bytes" 1 \
  "$work/column.hx:1: character $(((1 << 31) + 102)) : Invalid preprocessor directive '#x'" \
  "$work/column.hx" /o:/dev/null
rm -f "$work/column.hx"

if [ "${BIG_LINES:-0}" = 1 ]; then
  { head -c $(((1 << 31) + 1)) < <(yes ''); printf '#x'; } > "$work/manylines.hx"
  measure "2^31 + 1 line feeds" 1 \
    "$work/manylines.hx:$(((1 << 31) + 2)): character 2 : Invalid preprocessor directive '#x'" \
    "$work/manylines.hx" /o:/dev/null
  rm -f "$work/manylines.hx"
fi

# 10^5 nested blocks and 10^6 nested parentheses.
python3 -c "
import sys
sys.stdout.write('#if A\n' * 100000 + 'x\n' + '#end\n' * 100000)" > "$work/blocks.hx"
measure "10^5 nested #if blocks" 0 "" "$work/blocks.hx" /o:/dev/null /d:A
python3 -c "
import sys
sys.stdout.write('#if ' + '(' * 1000000 + 'A' + ')' * 1000000 + '\nx\n#end\n')" > "$work/parens.hx"
measure "10^6 nested parentheses" 0 "" "$work/parens.hx" /o:/dev/null /d:A

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
