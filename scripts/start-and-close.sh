#!/usr/bin/env bash
# Starts a built program in the current X display with a fresh data folder, waits for its window,
# closes it with Alt+F4 and requires it to end by itself with status 0 (no signal, no sanitizer
# report) after the normal close.
#   scripts/start-and-close.sh PROGRAM
set -euo pipefail
program="$1"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
log="$data/HalvorineVivuvoz/halvorine-vivuvoz.log"

APPDATA="$data" NO_AT_BRIDGE=1 "$program" >"$data/out.txt" 2>&1 &
pid=$!
fail() {
  echo "start-and-close: $program: $1" >&2
  tail -n 30 "$data/out.txt" >&2 || true
  kill -KILL "$pid" 2>/dev/null || true
  exit 1
}
window=""
for _ in $(seq 1 600); do
  window=$(xdotool search --onlyvisible --name '^Halvorine Vivuvoz$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "ended before its window showed"
  sleep 0.1
done
[ -n "$window" ] || fail "no window within 60 s"
xdotool windowfocus --sync "$window" key --clearmodifiers alt+F4 || fail "could not send Alt+F4"
for _ in $(seq 1 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running 60 s after Alt+F4"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "ended with status $status"
grep -q "wxEntry returned" "$log" || fail "ended without the normal close"
echo "start-and-close: $program started and closed (status 0)"
