#!/bin/sh
# Makes the Linux tarball, unpacks it as a player would, holds its licence and notices to what it
# ships, and runs what is in it: corvanhost's help, and the module loaded from beside it.
# Usage: check-linux-tarball.sh CPACK BUILD-DIR REPOSITORY
set -eu
cpack=$1 build=$2 repository=$3
tests=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && "$cpack" -G TGZ >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
tarball=$(ls "$build"/packages/HighWater-*-linux.tar.gz)
(cd "$work" && tar xzf "$tarball")
unpacked=$(ls -d "$work"/HighWater-*-linux)
contents=$(cd "$unpacked" && LC_ALL=C ls | tr '\n' ' ')
[ "$contents" = "HighWater.so LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt corvanhost highwater-history " ] ||
  { echo "tarball holds: $contents"; exit 1; }
sh "$tests/package/check-notices.sh" "$unpacked" "$repository" \
  "Dear ImGui|Permission is hereby granted, free of charge" \
  "CLI11|Redistribution and use in source and binary forms"

"$unpacked/corvanhost" --help | grep -q "^  hover LABEL " || { echo "corvanhost --help lists no script commands"; exit 1; }
mkdir "$work/data"
loaded=$(printf 'load\nshow duelMMR\n' | "$unpacked/corvanhost" --data "$work/data" -)
echo "$loaded" | grep -q "^HighWater loaded!$" || { echo "$loaded"; exit 1; }
[ -f "$work/data/HighWater/duelMMR.txt" ] || { echo "the tarball's module wrote no value file"; exit 1; }
echo "the tarball's files, licence and notices"
