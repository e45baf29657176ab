#!/bin/sh
# Runs a command on the X server that xvfb-run gives: "plain" at once,
# "openbox" once the openbox window manager manages the screen (openbox
# starts the command when it is up, and ends when the command has). The
# command's output and status are this script's.
mode=$1
shift
[ "$mode" = openbox ] || exec "$@"
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
{
  for a in "$@"; do printf "'%s' " "$(printf '%s' "$a" | sed "s/'/'\\\\''/g")"; done
  printf '>"%s/out" 2>&1\necho $? >"%s/status"\nopenbox --exit\n' "$dir" "$dir"
} >"$dir/run.sh"
openbox --sm-disable --startup "sh $dir/run.sh" >/dev/null 2>&1
cat "$dir/out" 2>/dev/null
status=$(cat "$dir/status" 2>/dev/null)
exit "${status:-1}"
