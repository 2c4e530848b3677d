#!/bin/sh
# wine-prefixes.sh WINE SERVERS: makes the Wine prefixes of the Windows builds' tests, before any
# of them runs. The shared one (WINEPREFIX, or ~/.wine) as Wine makes a prefix; then one for each
# other Wine server of the file SERVERS (tests/wine-servers.json, whose ids count from 0), that
# prefix followed by "-N", copied from it: its Windows programs and libraries as links to the
# shared prefix's files, which Wine only reads, and the rest (the registry, the folders a test
# writes in) its own. A copy names no folder for its server, so it gets one of its own. A copy is
# made again only when the shared prefix was made or updated for another Wine since, so that the
# tests of two builds may run at once.
set -e
wine=$1
servers=$(grep -c '"id"' "$2")
sh "$(dirname "$0")/wine-test.sh" "$wine" wineboot --init
shared=${WINEPREFIX:-$HOME/.wine}
exec 9>"$shared-copies.lock"
flock 9
server=1
while [ "$server" -lt "$servers" ]; do
  copy=$shared-$server
  if ! cmp -s "$shared/.update-timestamp" "$copy/.copied-from"; then
    rm -rf "$copy"
    cp -a --link "$shared" "$copy"
    rm -f "$copy/wineserver"
    find "$copy" -type f ! -name "*.dll" ! -name "*.exe" ! -name "*.drv" ! -name "*.sys" \
      -exec sh -c 'for file; do cp -p "$file" "$file.copy" && mv "$file.copy" "$file"; done' sh {} +
    # Last, so that a copy cut short is made again.
    cp "$shared/.update-timestamp" "$copy/.copied-from"
  fi
  server=$((server + 1))
done
