#!/bin/sh
# Runs the paced tests of the window test program (or those its second
# argument names, a gtest filter): on an X server with the openbox window
# manager when xvfb-run, openbox, xdotool and xprop are installed,
# offscreen otherwise.
program=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
filter=--gtest_filter=${2:-Paced.*}
for tool in xvfb-run openbox xdotool xprop; do
  if ! command -v $tool >/dev/null; then
    echo "$tool is not installed: offscreen"
    exec "$program" "$filter"
  fi
done
unset WAYLAND_DISPLAY
# (the window manager first: the test's windows are managed from the start)
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  n=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    n=$((n + 1))
    [ $n -gt 100 ] && { echo "openbox did not start"; kill $wm; exit 1; }
    sleep 0.1
  done
  QV_TEST_X=1 "$0" "$1"
  status=$?
  kill $wm
  exit $status
' "$program" "$filter"
