#!/bin/sh
# wine-test.sh WINE PROGRAM [ARGUMENT...]: runs a test program under Wine with its error stream
# kept in a file until the program ends, then passed on. Wine's server and its services, started
# by whichever program needs them first, inherit that program's error stream and hold it open
# until they end, minutes later; ctest would count the test running until then.
# Under eatmydata where it is installed (scripts/test installs it): the tests' folders are on the
# disk under Wine, and a flush would wait for it. The Windows calls stay as they are, flushes
# included, and the sweeps fail those calls themselves; only the disk's wait is gone.
# On the Wine server ctest gives the test (tests/wine-servers.json, "id:N,slots:1" in
# CTEST_RESOURCE_GROUP_0_WINESERVER), in that server's prefix, made by wine-prefixes.sh: a Wine
# server serves one call at a time, for every program of its prefix, so the tests are spread over
# several. Server 0's prefix is the shared one (WINEPREFIX, or ~/.wine), server N's that prefix
# followed by "-N". Without a server from ctest, the shared prefix.
wine=$1
shift
server=${CTEST_RESOURCE_GROUP_0_WINESERVER#id:}
server=${server%%,*}
if [ -n "$server" ] && [ "$server" != 0 ]; then
  WINEPREFIX=${WINEPREFIX:-$HOME/.wine}-$server
  export WINEPREFIX
fi
errors=$(mktemp)
if command -v eatmydata >/dev/null; then
  eatmydata "$wine" "$@" 2>"$errors"
else
  "$wine" "$@" 2>"$errors"
fi
status=$?
cat "$errors" >&2
rm -f "$errors"
exit $status
