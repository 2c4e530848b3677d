#!/bin/sh
# wine-servers.sh start|end WINE WINESERVER SERVERS PREFIXES: the Wine prefixes of a Windows build's
# tests, PREFIXES/0 to PREFIXES/N-1 for the N servers of the file SERVERS (tests/wine-servers.json),
# and their Wine servers, which run from before the first test to after the last.
# Left to itself, a Wine server ends soon after the last program of its prefix (Debian's at once:
# its wineserver starts with -p0), and a program that connects in that moment is dropped before it
# runs: "wine client error:0: recvmsg: Connection reset by peer". Under ctest that moment comes
# often, a test starting just as its server's last one ends. So each server is started here,
# persistent (-p), and ended here after the last test: no test's program starts or ends one.
# - start: ends the servers a run cut short left; makes PREFIXES/0 as Wine makes a prefix, or
#   updates it for another Wine; copies it to PREFIXES/1 and on where it was made or updated since
#   (the Windows programs and libraries as links to its files, which Wine only reads; the rest, the
#   registry and the folders a test writes in, their own; a copy names no folder for its server, so
#   it gets one of its own); then starts each prefix's server and boots the prefix on it.
# - end: ends each server, and whatever still runs on it.
# A server's own messages go to PREFIXES/N.log.
set -e
action=$1 wine=$2 wineserver=$3 servers=$(grep -c '"id"' "$4") prefixes=$5
here=$(dirname "$0")

# Runs a Windows program as a test on server $1 runs.
onServer() {
  id=$1
  shift
  CTEST_RESOURCE_GROUP_0_WINESERVER=id:$id sh "$here/wine-test.sh" "$prefixes" "$wine" "$@"
}
# The services the boot starts inherit its handles, and through them the server would hold this
# test's output open: ctest would count it running until the cleanup test, which waits for it.
startServer() {
  mkdir -p "$prefixes/$1"
  WINEPREFIX=$prefixes/$1 "$wineserver" -p 2>>"$prefixes/$1.log"
  onServer "$1" wineboot --init </dev/null >/dev/null
}
# wineserver -k waits until the server has ended, its registry saved.
endServer() {
  WINEPREFIX=$prefixes/$1 "$wineserver" -k 2>/dev/null || true
}

server=0
while [ "$server" -lt "$servers" ]; do
  endServer "$server" &
  server=$((server + 1))
done
wait
[ "$action" = end ] && exit 0

startServer 0
copied=false
server=1
while [ "$server" -lt "$servers" ]; do
  copy=$prefixes/$server
  if ! cmp -s "$prefixes/0/.update-timestamp" "$copy/.copied-from"; then
    $copied || endServer 0
    copied=true
    rm -rf "$copy"
    cp -a --link "$prefixes/0" "$copy"
    rm -f "$copy/wineserver"
    find "$copy" -type f ! -name "*.dll" ! -name "*.exe" ! -name "*.drv" ! -name "*.sys" \
      -exec sh -c 'for file; do cp -p "$file" "$file.copy" && mv "$file.copy" "$file"; done' sh {} +
    # Last, so that a copy cut short is made again.
    cp "$prefixes/0/.update-timestamp" "$copy/.copied-from"
  fi
  server=$((server + 1))
done
$copied && startServer 0
# The other prefixes boot side by side, each on its own server.
pids=
server=1
while [ "$server" -lt "$servers" ]; do
  startServer "$server" &
  pids="$pids $!"
  server=$((server + 1))
done
for pid in $pids; do
  wait "$pid"
done
