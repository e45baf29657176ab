#!/bin/sh
# Runs the paced tests of the window test program (or those its second
# argument names, a gtest filter): on an X server of their own with the
# openbox window manager (tests/xserver.sh) when Xvfb, openbox, xdotool and
# xprop are installed, offscreen otherwise.
program=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
filter=--gtest_filter=${2:-Paced.*}
for tool in Xvfb openbox xdotool xprop; do
  if ! command -v $tool >/dev/null; then
    echo "$tool is not installed: offscreen"
    exec "$program" "$filter"
  fi
done
# (the window manager first: the test's windows are managed from the start)
QV_TEST_X=1 sh "$(dirname "$0")/../xserver.sh" --wm "$program" "$filter"
