#!/bin/sh
# Makes the Windows zip, unpacks it as a player would, holds its licence and notices to what it
# ships, and runs what is in it under Wine: the history tool on a season, and the module loaded by
# corvanhost, each through tests/wine-test.sh as the Windows builds' tests run, in the Wine
# prefixes PREFIXES. RUNTIME is the notices' entry for the build's C++ run time, as
# check-notices.sh takes it.
# Usage: check-windows-zip.sh CPACK BUILD-DIR HISTORY-FIXTURE CORVANHOST-EXE REPOSITORY RUNTIME PREFIXES
set -eu
cpack=$1 build=$2 fixture=$3 corvanhost=$4 repository=$5 runtime=$6 prefixes=$7
tests=$(cd "$(dirname "$0")/.." && pwd)
underWine() { sh "$tests/wine-test.sh" "$prefixes" wine "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && "$cpack" -G ZIP >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
zip=$(ls "$build"/packages/HighWater-*-windows.zip)
(cd "$work" && cmake -E tar xf "$zip")
unpacked=$(ls -d "$work"/HighWater-*-windows)
contents=$(cd "$unpacked" && ls | tr '\n' ' ')
[ "$contents" = "HighWater.dll LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt highwater-history.exe " ] ||
  { echo "zip holds: $contents"; exit 1; }
grep -q "Bringing back a lost peak" "$unpacked/README.txt"
sh "$tests/package/check-notices.sh" "$unpacked" "$repository" \
  "Dear ImGui|Permission is hereby granted, free of charge" \
  "CLI11|Redistribution and use in source and binary forms" "$runtime"

export WINEDEBUG=-all
summary=$(underWine "$unpacked/highwater-history.exe" summary "Z:$fixture" | tr -d '\r')
echo "$summary" | grep -q "^Doubles   1100    1216 .*lost peak: restore brings back 1216$" || { echo "$summary"; exit 1; }
# The history dropped on the program, as a player most likely drops it: the report in its folder.
cp -R "$fixture" "$work/season"
underWine "$unpacked/highwater-history.exe" "Z:$work/season/HighWater/HighWater.csv" >"$work/dropped.log" 2>&1 ||
  { cat "$work/dropped.log"; exit 1; }
[ -f "$work/season/HighWater/HighWater-report.html" ] || { cat "$work/dropped.log"; echo "no report"; exit 1; }

mkdir "$work/data"
printf 'load\nonline on\nplaylist 11\nrank 11 16 0 20\nrating 11 1500\nevent matchend\nunload\n' >"$work/session.txt"
loaded=$(underWine "$corvanhost" --module "Z:$unpacked/HighWater.dll" --data "Z:$work/data" "Z:$work/session.txt" | tr -d '\r')
echo "$loaded" | grep -q "^HighWater loaded!$" || { echo "$loaded"; exit 1; }
[ "$(cat "$work/data/HighWater/doublesMMR.txt")" = 1500 ] || { echo "no peak stored"; exit 1; }
echo "the zip's module and history tool run"
