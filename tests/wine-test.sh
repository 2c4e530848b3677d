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
# A Wine without its preloader (Debian's has none) now and then finds the address a new process's
# shared user data must take already in use, and ends the process before any of its code runs:
# status 1 and "failed to map the shared user data", an error of Wine's memory channel, whose errors
# are asked for whatever else WINEDEBUG turns off. Nothing of the test ran then, so the program is
# started again, up to three times in all, each time with a line that says so; the last start's
# error stream is the one passed on.
wine=$1
shift
server=${CTEST_RESOURCE_GROUP_0_WINESERVER#id:}
server=${server%%,*}
if [ -n "$server" ] && [ "$server" != 0 ]; then
  WINEPREFIX=${WINEPREFIX:-$HOME/.wine}-$server
  export WINEPREFIX
fi
WINEDEBUG=${WINEDEBUG:+$WINEDEBUG,}err+virtual
export WINEDEBUG
errors=$(mktemp)
attempt=1
while :; do
  if command -v eatmydata >/dev/null; then
    eatmydata "$wine" "$@" 2>"$errors"
  else
    "$wine" "$@" 2>"$errors"
  fi
  status=$?
  if [ "$status" = 0 ] || [ "$attempt" = 3 ] || ! grep -q "failed to map the shared user data" "$errors"; then
    break
  fi
  echo "wine-test.sh: Wine ended $1 before it ran (failed to map the shared user data); starting it again" >&2
  attempt=$((attempt + 1))
done
cat "$errors" >&2
rm -f "$errors"
exit "$status"
