#!/bin/sh
# wine-start-again.sh PREFIXES WINE SHIM-SOURCE: holds wine-test.sh to its promise for a program
# that Wine ends before it runs, its shared user data's address taken. The failure is made on
# purpose, by a library preloaded into Wine's loader (tests/tools/TakeSharedUserData.cpp, built
# here for Linux):
# - taken at the first start only, the program is started again and runs;
# - taken at every start, it is started three times in all, each start again said on the error
#   stream, and Wine's message is passed on.
# A Wine with its preloader never meets the failure: the test is then skipped (exit code 77).
set -eu
prefixes=$1 wine=$2 shim=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "wine-start-again: $*" >&2
  exit 1
}
c++ -std=c++17 -shared -fPIC -o "$work/take.so" "$shim"

# Runs cmd.exe through wine-test.sh with the address taken in the first $1 starts of Wine's loader;
# its status, output and errors land in the work folder.
run() {
  : >"$work/count"
  status=0
  TAKE_STARTS=$1 TAKE_COUNT=$work/count LD_PRELOAD=$work/take.so \
    sh "$here/wine-test.sh" "$prefixes" "$wine" cmd /c echo ran >"$work/out" 2>"$work/errors" || status=$?
}

run 1000
if [ "$status" = 0 ]; then
  echo "wine-start-again: this Wine runs whatever its address space holds; nothing to show" >&2
  exit 77
fi
grep -q "failed to map the shared user data" "$work/errors" ||
  { cat "$work/errors" >&2; fail "a start that never ran did not pass on Wine's message"; }
[ "$(wc -l <"$work/count")" = 3 ] || fail "started $(wc -l <"$work/count") times, not 3"
[ "$(grep -c "^wine-test.sh: Wine ended cmd before it ran" "$work/errors")" = 2 ] ||
  { cat "$work/errors" >&2; fail "the two starts again were not each said"; }
echo "taken at every start: started 3 times, status $status, Wine's message passed on"

run 1
[ "$status" = 0 ] || { cat "$work/errors" >&2; fail "taken at the first start only, it still failed ($status)"; }
tr -d '\r' <"$work/out" | grep -qx ran || { cat "$work/out" >&2; fail "the program started again printed nothing"; }
echo "taken at the first start only: started again, and it ran"
