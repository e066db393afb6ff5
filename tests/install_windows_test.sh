#!/usr/bin/env bash
# install_windows_test.sh BUILD_DIR EXAMPLE [EMULATOR...]: installs the Windows build into a
# temporary prefix, checks the layout (bin/ondrel.exe with bin/lang/expr.cgt beside it) and
# runs the installed program from another folder, through the emulator, comparing its output
# with the build's.
set -euo pipefail
build=$1
example=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
expected=$("$@" "$build/ondrel.exe" "$example" /so /d:loud)
[ -n "$expected" ] || { echo "the built program printed nothing"; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
root=$scratch/prefix
[ -f "$root/bin/ondrel.exe" ] || { echo "missing $root/bin/ondrel.exe"; exit 1; }
[ -f "$root/bin/lang/expr.cgt" ] || { echo "missing $root/bin/lang/expr.cgt"; exit 1; }
mkdir -p "$scratch/elsewhere"
got=$(cd "$scratch/elsewhere" && "$@" "$root/bin/ondrel.exe" "$example" /so /d:loud)
[ "$got" = "$expected" ] || { echo "the installed program gives other output"; exit 1; }
echo "cmake --install: layout and run from another folder as expected"
