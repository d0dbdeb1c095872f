#!/usr/bin/env bash
# Lays out the C++ sources of src, tests and bench by the repository's
# .clang-format (clang-format 14, Debian's package clang-format, installed when
# missing).
#
#   bash scripts/format.sh           # rewrites the files that differ, in place
#   bash scripts/format.sh --check   # only lists them; exit status 1 when any
#
# Other versions of clang-format lay out a few constructs differently; use 14
# (or set CLANG_FORMAT to a binary of that version).
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

if [ -z "${CLANG_FORMAT:-}" ]; then
  if command -v clang-format-14 >/dev/null; then
    CLANG_FORMAT=clang-format-14
  else
    command -v clang-format >/dev/null || bash scripts/deps.sh clang-format
    CLANG_FORMAT=clang-format
  fi
fi
version=$("$CLANG_FORMAT" --version)
case "$version" in
  *" version 14."*) ;;
  *) echo "note: $version; the layout is tuned for clang-format 14" >&2 ;;
esac

mapfile -d '' files < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

differ=0
for f in "${files[@]}"; do
  if ! "$CLANG_FORMAT" --style=file "$f" | cmp -s - "$f"; then
    differ=$((differ + 1))
    if [ $check -eq 1 ]; then
      echo "$f"
    else
      "$CLANG_FORMAT" --style=file -i "$f"
      echo "formatted $f"
    fi
  fi
done

if [ $check -eq 1 ] && [ $differ -gt 0 ]; then
  echo "$differ of ${#files[@]} files differ from .clang-format (bash scripts/format.sh lays them out)" >&2
  exit 1
fi
exit 0
