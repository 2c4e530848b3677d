#!/bin/sh
# wine-test.sh WINE PROGRAM [ARGUMENT...]: runs a test program under Wine with its error stream
# kept in a file until the program ends, then passed on. Wine's server and its services, started
# by whichever program needs them first, inherit that program's error stream and hold it open
# until they end, minutes later; ctest would count the test running until then.
# Under eatmydata where it is installed (scripts/test installs it): the tests' folders are on the
# disk under Wine, and a flush would wait for it. The Windows calls stay as they are, flushes
# included, and the sweeps fail those calls themselves; only the disk's wait is gone.
wine=$1
shift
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
