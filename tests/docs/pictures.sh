#!/bin/sh
# Draws each of the docs' pictures from its text with Graphviz: docs/NAME.dot as docs/NAME.svg.
# Given a folder, draws them there instead and fails unless each is the picture committed, byte
# for byte, so that a changed .dot cannot land without its picture drawn again. dot draws the
# same SVG from the same text with the same Graphviz and fonts (the pictures name Liberation
# Sans; the Graphviz that drew one is named in its first lines).
set -eu
docs=$(cd "$(dirname "$0")/../../docs" && pwd)
out=${1:-$docs}
if ! command -v dot >/dev/null; then
  echo "pictures.sh: Graphviz's dot is not installed (the graphviz package)" >&2
  exit 1
fi
mkdir -p "$out"
stale=0
for source in "$docs"/*.dot; do
  name=$(basename "$source" .dot)
  dot -Tsvg "$source" -o "$out/$name.svg"
  if [ "$out" != "$docs" ] && ! cmp -s "$out/$name.svg" "$docs/$name.svg"; then
    echo "docs/$name.svg is not what docs/$name.dot draws; draw it again with: sh tests/docs/pictures.sh" >&2
    diff "$docs/$name.svg" "$out/$name.svg" | head -20 >&2 || true
    stale=1
  fi
done
exit $stale
