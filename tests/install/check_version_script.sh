#!/usr/bin/env bash
# check_version_script.sh SOURCE
# The version rule of cmake/shf_version.cmake on a repository made here:
# no tag yet, uncommitted changes, a release tag, commits after it, other
# tags, sources outside git, and SHF_VERSION from the environment.
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_version_script: $*" >&2; exit 1; }
unset SHF_VERSION
version() { cmake -DSHF_SOURCE_DIR="$1" -P "$src/cmake/shf_version.cmake"; }
expect() {
  local got
  got=$(version "$1")
  [ "$got" = "$2" ] || fail "expected $2, got $got ($3)"
  # SemVer 2.0 and PEP 440 (a public version with an optional local label).
  [[ $got =~ ^[0-9]+\.[0-9]+\.[0-9]+(\+[0-9A-Za-z]+(\.[0-9A-Za-z]+)*)?$ ]] || fail "$got is not a version ($3)"
}

r=$work/repo
mkdir "$r"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(shf VERSION 0.3.1 LANGUAGES CXX)\n' >"$r/CMakeLists.txt"
expect "$r" 0.3.1 "no git"
git() { command git -C "$r" -c user.name=t -c user.email=t@example.org -c commit.gpgsign=false -c tag.gpgsign=false "$@"; }
git init -q
git add CMakeLists.txt
git commit -qm one
c=$(git rev-parse --short=7 HEAD)
expect "$r" "0.3.1+g$c" "no tag"
echo "# changed" >>"$r/CMakeLists.txt"
expect "$r" "0.3.1+g$c.dirty" "uncommitted change"
git checkout -q CMakeLists.txt
git tag -a v0.4.0 -m release
expect "$r" 0.4.0 "at the release tag"
git tag not-a-version
git commit -q --allow-empty -m two
git commit -q --allow-empty -m three
c=$(git rev-parse --short=7 HEAD)
expect "$r" "0.4.0+2.g$c" "two commits after the tag"
echo "# changed" >>"$r/CMakeLists.txt"
expect "$r" "0.4.0+2.g$c.dirty" "two commits after the tag, changed"
[ "$(SHF_VERSION=1.2.3 version "$r")" = 1.2.3 ] || fail "SHF_VERSION is not taken"
# Sources inside another repository are not a checkout of shf.
mkdir "$r/sub"
printf 'project(shf VERSION 0.9.0)\n' >"$r/sub/CMakeLists.txt"
expect "$r/sub" 0.9.0 "sources inside another repository"
echo "version rule: release, no tag, dirty, after a tag, no git, SHF_VERSION"
