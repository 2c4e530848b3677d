#!/bin/sh
# Holds a built highwater-history to what the Linux build does on the fixture season: its summary
# is tests/fixtures/history-summary.txt and its report tests/fixtures/report.html, byte for byte
# (the rounding of every number included), and restore --dry-run names a lowered value file and
# writes nothing. The Windows runner runs it on the zip's highwater-history.exe; a development
# machine runs it under Wine (--wine, in the Wine prefixes PREFIXES), through tests/wine-test.sh as
# the Windows builds' tests run.
# Usage: check-history-tool.sh [--wine PREFIXES] EXE REPOSITORY
set -eu
tests=$(cd "$(dirname "$0")/.." && pwd)
run() { "$@"; }
prefix=
if [ "$1" = --wine ]; then
  prefixes=$2
  run() { sh "$tests/wine-test.sh" "$prefixes" wine "$@"; }
  prefix=Z: && export WINEDEBUG=-all
  shift 2
fi
exe=$1 repository=$2
fixture=$repository/tests/fixtures/history
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check-history-tool: $*" >&2
  exit 1
}

run "$exe" summary "$prefix$fixture" | tr -d '\r' >"$work/summary.txt" || fail "summary failed"
cmp -s "$work/summary.txt" "$repository/tests/fixtures/history-summary.txt" ||
  { diff "$repository/tests/fixtures/history-summary.txt" "$work/summary.txt" >&2 || true; fail "the summary differs from the Linux build's"; }
echo "summary: as the Linux build prints it"

run "$exe" report "$prefix$fixture" -o "$prefix$work/report.html" >/dev/null || fail "report failed"
cmp "$work/report.html" "$repository/tests/fixtures/report.html" >&2 || fail "the report differs from tests/fixtures/report.html"
echo "report: byte for byte tests/fixtures/report.html"

cp -R "$fixture" "$work/lowered"
printf 800 >"$work/lowered/HighWater/duelMMR.txt"
run "$exe" restore "$prefix$work/lowered" --dry-run | tr -d '\r' >"$work/restore.txt" || fail "restore --dry-run failed"
grep -qx 'Duel (duelMMR.txt): 800 -> 877 (would restore; nothing written)' "$work/restore.txt" ||
  { cat "$work/restore.txt" >&2; fail "restore --dry-run does not name the lowered value file"; }
[ "$(cat "$work/lowered/HighWater/duelMMR.txt")" = 800 ] || fail "restore --dry-run wrote the value file"
echo "restore --dry-run: names the lowered value file and writes nothing"
