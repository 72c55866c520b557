#!/usr/bin/env bash
# compile-for-arm64.sh <source root>: compiles the runtime's sources for ARM64
# (to object code, thrown away). The library must build there too, and no test on
# an x86-64 machine would otherwise notice code that only x86-64 accepts.
set -euo pipefail
root=$1
compiler=aarch64-linux-gnu-g++
if ! command -v "$compiler" >/dev/null; then
  echo "$compiler is missing: run scripts/install-deps" >&2
  exit 1
fi
export compiler root
find "$root/llm" -name '*.cpp' ! -name '*Avx*' -print0 |
  xargs -0 -n 1 -P "$(nproc)" bash -c \
    '"$compiler" -std=c++20 -c -o /dev/null -Wall -Wextra -I"$root" "$0" || { echo "does not compile for ARM64: $0" >&2; exit 255; }'
