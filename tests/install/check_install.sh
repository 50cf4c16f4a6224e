#!/usr/bin/env bash
# check_install.sh BUILD SOURCE
# Installs the build into a temporary prefix, as a user would
# (cmake --install BUILD --prefix P), and checks what a user gets there:
# the programs (with the version and the installed measured data, also after
# the prefix is moved), the library's public headers and nothing else of
# src/, the man page, and a project of one's own that finds the library with
# find_package(shf) (target shf::core) and with pkg-config and runs a
# calculation with the numbers of the installed `shf run`.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
p=$work/prefix
version=$("$build/shf" --version)
[ "$("$p/bin/shf" --version)" = "$version" ] || fail "installed shf --version differs from the build's"
for f in bin/shf bin/shf72ge; do [ -x "$p/$f" ] || fail "$f not installed"; done
for f in lib/libshf_core.a include/shf/engine/engine.hpp include/shf/engine/settings.hpp \
         include/shf/engine/result.hpp include/shf/engine/observer.hpp include/shf/support/errors.hpp \
         lib/cmake/shf/shfConfig.cmake lib/cmake/shf/shfConfigVersion.cmake lib/cmake/shf/shfTargets.cmake \
         lib/pkgconfig/shf.pc share/shf/ame2020_mass.txt share/shf/charge_radii_2013.csv; do
  [ -f "$p/$f" ] || fail "$f not installed"
done
if command -v help2man >/dev/null; then
  [ -f "$p/share/man/man1/shf.1" ] || fail "man page not installed"
  grep -q '^\.TH SHF "1"' "$p/share/man/man1/shf.1" || fail "shf.1 is not a man page"
  for c in 'SHF RUN' 'SHF LIST NUCLEI' 'SHF LIST FORCES' 'quiet' 'SHF_DATA_DIR' "${version#shf }"; do
    grep -q -- "$c" "$p/share/man/man1/shf.1" || fail "shf.1 lacks $c"
  done
fi
# The public headers only: the programs' (cli), the text formats' and the
# Python module's stay out.
for d in cli format; do [ ! -e "$p/include/shf/$d" ] || fail "include/shf/$d installed"; done

# The installed programs take the installed data, also after the prefix is
# moved: a value changed in the installed copy shows.
mv "$p" "$work/moved"
p=$work/moved
sed -i 's/^8,8,16,2.6991$/8,8,16,9.8765/' "$p/share/shf/charge_radii_2013.csv"
mkdir "$work/run"
cd "$work/run"
(unset SHF_DATA_DIR; "$p/bin/shf" list nuclei) | grep -q '^16O .* 9\.8765$' || fail "installed shf does not read the installed data"
sed -i 's/^8,8,16,9.8765$/8,8,16,2.6991/' "$p/share/shf/charge_radii_2013.csv"
(unset SHF_DATA_DIR; OMP_NUM_THREADS=1 "$p/bin/shf" run --nucleus 16O --json result.json --quiet) >"$work/quiet.out"
[ ! -s "$work/quiet.out" ] || fail "shf run --quiet wrote to standard output"
python3 - "$version" <<'PY' || fail "the JSON document lacks program, schema_version or the measured values"
import json, sys
doc = json.load(open("result.json"))
assert doc["program"] == {"name": "shf", "version": sys.argv[1].split()[1]}, doc["program"]
assert isinstance(doc["schema_version"], int) and doc["schema_version"] >= 1
assert doc["experiment"]["charge_radius"] == 2.6991
PY

# A project of one's own: find_package(shf) -> shf::core.
cmake -S "$src/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$p" >"$work/consumer.log" ||
  { cat "$work/consumer.log"; fail "the consumer project does not configure"; }
cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; fail "the consumer project does not build"; }
out=$(OMP_NUM_THREADS=1 "$work/consumer/consumer" 16O)
python3 - "$out" <<'PY' || fail "the consumer's calculation differs from shf run's: $out"
import json, sys
name, energy, state = sys.argv[1].split()
doc = json.load(open("result.json"))
assert name == "16O" and state == "converged"
assert float(energy) == doc["energy"]["total"], (energy, doc["energy"]["total"])
PY

# The same with pkg-config.
PKG_CONFIG_PATH="$p/lib/pkgconfig" pkg-config --modversion shf | grep -qxF "${version#shf }" ||
  fail "pkg-config --modversion shf is not the version"
# shellcheck disable=SC2046
g++ -std=c++20 -O1 "$src/tests/install/consumer/main.cc" -o "$work/consumer_pc" \
  $(PKG_CONFIG_PATH="$p/lib/pkgconfig" pkg-config --cflags --libs shf) || fail "the consumer does not build with pkg-config"
[ "$(OMP_NUM_THREADS=1 "$work/consumer_pc" 16O)" = "$out" ] || fail "the pkg-config consumer's numbers differ"
echo "installed copy: programs, data, headers, man page, find_package(shf) and pkg-config consumers agree"
