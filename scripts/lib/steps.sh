# Sourced by the test scripts: headed steps and a hard stop.
#
#   step TEXT    # prints a heading with the seconds since the script began
#   fail TEXT    # prints FAILED: TEXT on standard error and exits 1

TEST_STARTED=$SECONDS

step() { printf '\n== %s (%ss)\n' "$1" $((SECONDS - TEST_STARTED)); }

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
