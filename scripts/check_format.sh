#!/usr/bin/env bash
# Fails when a hand-written source differs from the project's clang-format
# style. Generated sources and build trees are left out.
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
if ! command -v "$format" >/dev/null; then
  echo "check_format: $format is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi

files=()
while IFS= read -r file; do
  [ -f "$file" ] && files+=("$file")
done < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
  grep -v -e '/generated/' -e '^build' || true)
if [ "${#files[@]}" -eq 0 ]; then
  exit 0
fi
if ! "$format" --dry-run --Werror "${files[@]}"; then
  echo "check_format: run $format -i on the files above" >&2
  exit 1
fi
