#!/bin/sh
# wine-test.sh WINE PROGRAM [ARGUMENT...]: runs a test program under Wine with its error stream
# kept in a file until the program ends, then passed on. Wine's server and its services, started
# by whichever program needs them first, inherit that program's error stream and hold it open
# until they end, minutes later; ctest would count the test running until then.
wine=$1
shift
errors=$(mktemp)
"$wine" "$@" 2>"$errors"
status=$?
cat "$errors" >&2
rm -f "$errors"
exit $status
