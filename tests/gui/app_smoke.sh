#!/usr/bin/env bash
# Starts the built program in an empty directory (under the X server of the caller), checks
# that it opens its window, creates its default problem file and stays up, then quits it by
# its Exit command (Alt+X) and expects a clean exit. With a second argument N it also lets the
# idle window stand for N seconds and checks its resident memory (VmRSS) against the limit
# in kB given as the third argument: an idle window must not hold memory a solve has not asked for.
set -u
program="$1"
idle_seconds="${2:-0}"
rss_limit_kb="${3:-204800}"
dir="$(mktemp -d /tmp/tarnwick_smoke_XXXXXX)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$program" >"$dir/out.txt" 2>&1 &
pid=$!

fail() { echo "smoke: $1"; cat "$dir/out.txt"; kill "$pid" 2>/dev/null; exit 1; }

# The window, the log line and the default problem file. The start-up worker writes the log
# line before it reads (and, when missing, creates) the problem file, and the window comes up
# on its own thread meanwhile, so the three appear in no fixed order: wait for all of them (a
# minute at most).
window=""
deadline=$((SECONDS + 60))
while :; do
  [ -n "$window" ] || window="$(xdotool search --name '^Tarnwick 9\.3( - .*)?$' 2>/dev/null | head -n1)"
  [ -n "$window" ] && grep -q "Program opened (TWK)" ravivOvE.log 2>/dev/null && [ -f myChessProblems.cp ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended while starting"
  [ "$SECONDS" -lt "$deadline" ] || break
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'Tarnwick 9.3'"
grep -q "Program opened (TWK)" ravivOvE.log 2>/dev/null || fail "no start-up line in the log"
[ -f myChessProblems.cp ] || fail "no default problem file"
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program did not stay up"

if [ "$idle_seconds" -gt 0 ]; then
  sleep "$idle_seconds"
  kill -0 "$pid" 2>/dev/null || fail "the program did not stay up while idle"
  rss_kb="$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")"
  echo "smoke: resident memory after ${idle_seconds} s idle: ${rss_kb} kB (limit ${rss_limit_kb} kB)"
  [ "$rss_kb" -le "$rss_limit_kb" ] || fail "resident memory ${rss_kb} kB over ${rss_limit_kb} kB while idle"
fi

# Exit: the menu's accelerator, sent to the focused window.
for _ in $(seq 1 20); do
  xdotool windowfocus --sync "$window" key alt+x 2>/dev/null
  for _ in $(seq 1 10); do
    kill -0 "$pid" 2>/dev/null || break 2
    sleep 0.2
  done
done
if kill -0 "$pid" 2>/dev/null; then fail "Exit did not close the program"; fi
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"
echo "smoke: started, stayed up and quit cleanly"
