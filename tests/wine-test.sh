#!/bin/sh
# wine-test.sh PREFIXES WINE PROGRAM [ARGUMENT...]: runs a test program under Wine with its error
# stream kept in a file until the program ends, then passed on. A Wine server or service that a
# program starts inherits its error stream and holds it open until it ends, minutes later; ctest
# would count the program running until then.
# Under eatmydata where it is installed (scripts/test installs it): the tests' folders are on the
# disk under Wine, and a flush would wait for it. The Windows calls stay as they are, flushes
# included, and the sweeps fail those calls themselves; only the disk's wait is gone.
# In the prefix of the Wine server ctest gives the test (tests/wine-servers.json, "id:N,slots:1" in
# CTEST_RESOURCE_GROUP_0_WINESERVER): PREFIXES/N, the build's own, which wine-servers.sh makes and
# whose server it keeps running from before the first test to after the last. A Wine server serves
# one call at a time, for every program of its prefix, so the tests are spread over several. A
# program ctest gives no server (the listing of a test program's cases, before any test runs) runs
# in PREFIXES/0. The user's WINEPREFIX is never used.
# A Wine without its preloader (Debian's has none) now and then finds the address a new process's
# shared user data must take already in use, and ends the process before any of its code runs:
# status 1 and "failed to map the shared user data", an error of Wine's memory channel, whose errors
# are asked for whatever else WINEDEBUG turns off. Nothing of the test ran then, so the program is
# started again, up to three times in all, each time with a line that says so; the last start's
# error stream is the one passed on.
prefixes=$1 wine=$2
shift 2
server=${CTEST_RESOURCE_GROUP_0_WINESERVER#id:}
server=${server%%,*}
mkdir -p "$prefixes"
WINEPREFIX=$prefixes/${server:-0}
export WINEPREFIX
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
