#!/usr/bin/env bash
# The command draws its pictures through the module in lib/tarnwick/ beside
# its folder: a conversion does not need it, a picture without it fails with
# a message that names it, and nothing is left behind.
#   plot_module_test.sh CONVERTER SAMPLEGEN
set -euo pipefail
converter=$1
samplegen=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-module.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
cd "$work"
mkdir samples
"$samplegen" samples 200 >/dev/null
mkdir -p alone/bin out
cp "$converter" alone/bin/
(cd out && "$work/alone/bin/$(basename "$converter")" --quiet ../samples/version2.bin) ||
  fail "a conversion needs the module"
status=0
(cd out && "$work/alone/bin/$(basename "$converter")" --quiet --format none --plot png ../samples/version2.bin) \
  2>errors || status=$?
[ "$status" -ne 0 ] || fail "a picture without the module succeeded"
grep -q "cannot load the picture module .*lib/tarnwick/tarnwick-plot" errors || fail "the message: $(cat errors)"
ls out | grep -q png && fail "a picture without the module left $(ls out)"
(cd out && "$converter" --quiet --format none --plot png ../samples/version2.bin) || fail "the built program drew nothing"
[ -s out/version2.png ] || fail "no version2.png"
echo "the module is loaded on the first picture, and missed with a message"
