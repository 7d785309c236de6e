# Sourced by the X tests: an X server of the test's own.
#
# start_xvfb FIRST LAST LOG
#   Starts Xvfb on the first display number from FIRST to LAST that nobody uses and that
#   then answers (another may take the number between the look and the start), exports
#   DISPLAY and sets XVFB_PID; fails with the server's log when none would start.
#   -noreset: each client that leaves (a probe waiting for the server) would reset it, and a
#   client connecting meanwhile is turned away.
start_xvfb() {
  local first=$1 last=$2 log=$3 n
  XVFB_PID=""
  for n in $(seq "$first" "$last"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp -noreset >"$log" 2>&1 &
    XVFB_PID=$!
    local tries
    for tries in $(seq 100); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      if DISPLAY=:$n xdotool getmouselocation >/dev/null 2>&1; then
        export DISPLAY=:$n
        return 0
      fi
      sleep 0.05
    done
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  done
  echo "no X server would start"
  cat "$log"
  return 1
}
