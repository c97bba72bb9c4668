# Shared steps of the end-to-end scripts; sourced, not run.

# Runs the calling script again inside a fresh Xvfb server unless it is
# already there: e2e_in_xvfb "$0" "$@"
e2e_in_xvfb() {
  if [ -z "${PELLUCAN_E2E_IN_XVFB:-}" ]; then
    export PELLUCAN_E2E_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$@"
  fi
}

# An empty output folder ($out) with the program's data folder inside it.
e2e_prepare() {
  rm -rf "$out"
  mkdir -p "$out"
  export XDG_DATA_HOME="$out/data"
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR="$out/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}

# Screenshot of the failure, the program ($pid) stopped, test failed.
fail() {
  echo "FAIL: $*" >&2
  import -window root "$out/failure.png" 2>/dev/null || true
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
  exit 1
}

# Presses Exit (Alt+X) in window $1 and waits up to 10 s for the program
# $pid to end; its exit status goes to $e2e_status. False when it goes on.
e2e_press_exit() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key --clearmodifiers alt+x
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && return 1
  e2e_status=0
  wait "$pid" || e2e_status=$?
  pid=
}
