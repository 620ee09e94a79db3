#!/usr/bin/env bash
# Runs a command on a private Xvfb display. Xvfb picks a free display number
# itself (-displayfd), so runs in parallel never collide; -noreset keeps the
# server from resetting when its last client leaves.
set -euo pipefail

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 500); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "with-xvfb.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.02
done
[ -s "$work/display" ] || { echo "with-xvfb.sh: Xvfb gave no display" >&2; exit 1; }

export DISPLAY=":$(head -n1 "$work/display")"
# No session bus or settings daemon here: keep GLib and the accessibility
# bridge from looking for them.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
"$@"
