#!/usr/bin/env bash
# install_test.sh BUILD_DIR EXAMPLE: installs BUILD_DIR into a temporary prefix, checks the
# layout (lib/ondrel/ondrel, lib/ondrel/lang/expr.cgt, bin/ondrel a link), runs the installed
# program through its link from another folder and compares its output with the build's;
# then does the same with the .deb that cpack makes, unpacked with dpkg-deb.
set -euo pipefail
build=$1
example=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
expected=$("$build/ondrel" "$example" /so /d:loud)

check() {  # check ROOT: the layout under ROOT and a run through ROOT/bin/ondrel
  local root=$1
  [ -x "$root/lib/ondrel/ondrel" ] || { echo "missing $root/lib/ondrel/ondrel"; exit 1; }
  [ -f "$root/lib/ondrel/lang/expr.cgt" ] || { echo "missing $root/lib/ondrel/lang/expr.cgt"; exit 1; }
  [ -L "$root/bin/ondrel" ] || { echo "$root/bin/ondrel is not a symbolic link"; exit 1; }
  [ "$(readlink "$root/bin/ondrel")" = ../lib/ondrel/ondrel ] || { echo "bin/ondrel points elsewhere"; exit 1; }
  mkdir -p "$scratch/elsewhere"
  local got
  got=$(cd "$scratch/elsewhere" && "$root/bin/ondrel" "$example" /so /d:loud)
  [ "$got" = "$expected" ] || { echo "the installed program under $root gives other output"; exit 1; }
  got=$(cd "$scratch/elsewhere" && PATH="$root/bin:$PATH" ondrel "$example" /so /d:loud)
  [ "$got" = "$expected" ] || { echo "the installed program found through PATH gives other output"; exit 1; }
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check "$scratch/prefix"
echo "cmake --install: layout and run through the link as expected"

if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  (cd "$build" && cpack -G DEB -B "$scratch/packages" >/dev/null)
  deb=$(ls "$scratch"/packages/*.deb)
  dpkg-deb -x "$deb" "$scratch/unpacked"
  check "$scratch/unpacked/usr"
  echo "cpack -G DEB: $(basename "$deb"): layout and run through the link as expected"
else
  echo "cpack or dpkg-deb missing: the package is not checked"
fi
