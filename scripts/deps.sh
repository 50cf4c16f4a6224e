#!/usr/bin/env bash
# Makes sure the Debian packages the build and the Python module shf need are
# present (and those of installing: pip into a virtual environment, the man
# page, pkg-config, the version from git).
# As root, missing packages are installed; otherwise they are named.
set -euo pipefail
need=()
for p in g++ cmake make libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev time \
         pybind11-dev python3-dev python3-numpy python3-matplotlib python3-distributed python3-pytest python3-tqdm python3-scipy \
         python3-setuptools python3-wheel python3-pip python3-venv help2man pkgconf git; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
else
  echo "missing packages: ${need[*]}" >&2
  echo "install them with: sudo apt-get install ${need[*]}" >&2
  exit 1
fi
