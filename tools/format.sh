#!/usr/bin/env bash
# Formats every C++ file of the tree with clang-format and the tree's
# .clang-format (written for Debian 12's clang-format 14).
#
#   tools/format.sh           rewrite the files in place
#   tools/format.sh --check   change nothing; list what would change and fail if anything would
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "format: $format is missing (apt-get install clang-format)" >&2; exit 1; }
mode=(-i)
case "${1:-}" in
  "") ;;
  --check) mode=(--dry-run --Werror) ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
git ls-files -z -- '*.cpp' '*.cc' '*.h' '*.hpp' | xargs -0 -r "$format" --style=file "${mode[@]}"
