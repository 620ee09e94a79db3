#!/usr/bin/env bash
# The manual pages as built: man shows them without a warning of groff's,
# and tarnwick-convert(1) describes every option that --help lists.
#   man_pages_test.sh CONVERTER MAN_DIR
set -euo pipefail
converter=$1
man_dir=$2
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for page in "$man_dir"/tarnwick.1 "$man_dir"/tarnwick-convert.1; do
  [ -f "$page" ] || fail "no page $page"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $page: $warnings"
  ! grep -n '^\.\\" [A-Z_]*$' "$page" || fail "$page kept a line to fill in (above)"
done
# Each flag of --help, short and long, is named in the tag of an entry (the
# line after .TP, e.g. "\fB\-j\fR, \fB\-\-jobs\fR \fIN\fR").
tags=$(sed -n '/^\.TP/{n;p}' "$man_dir"/tarnwick-convert.1 | sed 's/\\f[BIR]//g; s/\\%//g; s/\\-/-/g; s/^\.[BIR]* //; s/[",]/ /g')
flags=$("$converter" --help | grep -oE '^ +(-[A-Za-z],)?--[a-z-]+' | tr -d ' ' | tr ',' '\n')
[ "$(wc -l <<<"$flags")" -gt 20 ] || fail "--help lists too few flags: $flags"
missing=()
for flag in $flags; do
  grep -qE "(^| )$flag( |\$)" <<<"$tags" || missing+=("$flag")
done
[ ${#missing[@]} -eq 0 ] || fail "tarnwick-convert(1) has no entry for: ${missing[*]}"
echo "both pages clean; tarnwick-convert(1) describes all $(wc -l <<<"$flags") flags of --help"
