#!/bin/sh
# xserver.sh [--wm] COMMAND [ARG...]: runs COMMAND on an X server of its own
# (Xvfb, a 1280x1024 screen of 24 bits), with the openbox window manager
# managing the screen first when --wm is given, and ends them with it; the
# status is COMMAND's (1, with the reason, when the server or the window
# manager does not start).
#
# Nothing here waits on the clock: the server chooses a free display itself
# and writes its number once it takes clients (-displayfd), so tests that run
# at once never meet on one display; the window manager is ready once it has
# put its mark on the screen (_NET_SUPPORTING_WM_CHECK), and one that ends
# before is a failure at once.
wm=0
[ "$1" = --wm ] && { wm=1; shift; }
dir=$(mktemp -d) || exit 1
xpid=
wpid=
finish() {
  [ -n "$wpid" ] && kill "$wpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xpid=$!
# (the number comes once the server takes clients; a server that fails
# closes the pipe without one)
read -r number <"$dir/display"
if [ -z "$number" ]; then
  echo "xserver.sh: the X server did not start:"
  cat "$dir/xvfb.log"
  exit 1
fi
DISPLAY=:$number
export DISPLAY
unset XAUTHORITY WAYLAND_DISPLAY
if [ $wm = 1 ]; then
  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  wpid=$!
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    if ! kill -0 "$wpid" 2>/dev/null; then
      echo "xserver.sh: openbox ended before it managed the screen:"
      cat "$dir/openbox.log"
      exit 1
    fi
    sleep 0.05
  done
fi
"$@"
