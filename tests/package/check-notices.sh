#!/bin/sh
# Holds an unpacked package's licence files to what it ships: LICENSE.txt is the repository's
# LICENSE (with CR LF line ends, as every text file of a package), and THIRD-PARTY-NOTICES.txt
# lists each PIECE, then gives it a section of its own that holds PHRASE, a sentence of its licence.
# Usage: check-notices.sh PACKAGE-FOLDER REPOSITORY "PIECE|PHRASE"...
set -eu
package=$1 repository=$2
shift 2
fail() { echo "$package: $*" >&2; exit 1; }
sed 's/$/\r/' "$repository/LICENSE" | cmp -s - "$package/LICENSE.txt" || fail "LICENSE.txt is not the repository's LICENSE"
notices=$package/THIRD-PARTY-NOTICES.txt
[ -f "$notices" ] || fail "no THIRD-PARTY-NOTICES.txt"
tr -d '\r' <"$notices" >"$notices.lf"
for entry in "$@"; do
  piece=${entry%%|*} phrase=${entry#*|}
  grep -q "^- $piece" "$notices.lf" || fail "the notices' list does not name $piece"
  # The section: from the heading that starts with PIECE, between two rules, to the next rule.
  section=$(awk -v piece="$piece" '
    /^=+$/ { if (heading) { heading = 0; inside = 1; next } if (inside) exit; ruled = 1; next }
    ruled && index($0, piece) == 1 { heading = 1 }
    { ruled = 0 }
    inside { print }' "$notices.lf")
  [ -n "$section" ] || fail "the notices have no section for $piece"
  printf '%s\n' "$section" | tr -s ' \n' '  ' | grep -qF "$phrase" || fail "the section for $piece lacks its licence: $phrase"
done
rm "$notices.lf"
echo "$package: LICENSE.txt and the notices of $# pieces"
