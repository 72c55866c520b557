#!/usr/bin/env bash
# `scripts/run <flag> > report.json` must capture only the program's report:
# installing and building talk on standard error, on a first build and on one
# with nothing to do. The first build says so; only the program is built (the
# project's other target does not even compile). Runs copies of the real
# scripts on a small project.
set -euo pipefail
source_root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts/packages" "$work/app"
cp "$source_root"/scripts/run "$source_root"/scripts/build "$source_root"/scripts/install-deps "$work/scripts/"
: > "$work/scripts/packages/none.txt"
cat > "$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Report LANGUAGES CXX)
add_executable(velmora app/main.cpp)
add_executable(bench app/broken.cpp)
set_target_properties(velmora PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
CMAKE
cat > "$work/app/main.cpp" <<'CPP'
#include <cstdio>
int main(int argc, char **argv) { std::printf("{\"flag\": \"%s\"}", argc > 1 ? argv[1] : ""); }
CPP
echo 'this is not C++' > "$work/app/broken.cpp"
expected='{"flag": "--quality-test"}'
for attempt in first-build nothing-to-build; do
  "$work/scripts/run" --quality-test > "$work/report.json" 2> "$work/errors"
  if [ "$(cat "$work/report.json")" != "$expected" ]; then
    echo "$attempt: standard output was not just the program's report:" >&2
    cat "$work/report.json" >&2
    exit 1
  fi
  if [ "$attempt" = first-build ] && ! grep -q '^scripts/run: building Velmora' "$work/errors"; then
    echo "the first build did not say what it does:" >&2
    cat "$work/errors" >&2
    exit 1
  fi
  if [ "$attempt" = nothing-to-build ] && grep -q '^scripts/run: building' "$work/errors"; then
    echo "a build with nothing to do still announced a long build" >&2
    exit 1
  fi
done
