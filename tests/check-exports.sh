#!/bin/sh
# check-exports.sh MODULE LISTER...: the module's export table, as LISTER prints it, names
# getPlugin, deleteMe and exports as plain, undecorated names.
module=$1
shift
table=$("$@" "$module") || exit 1
for name in getPlugin deleteMe exports; do
  if ! printf '%s\n' "$table" | grep -Eq "(^|[[:space:]])$name\$"; then
    echo "$module does not export $name undecorated" >&2
    printf '%s\n' "$table" >&2
    exit 1
  fi
done
echo "$module exports getPlugin, deleteMe and exports"
