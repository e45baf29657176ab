#!/bin/sh
# Runs a test program (the first argument; the rest are its arguments) with
# a temporary directory of its own, and fails when anything is left there
# once the program has ended: also what Qt writes on its own, at a later
# test of the same process or at the process's exit.
program=$1
shift
tmp=$(mktemp -d) || exit 1
TMPDIR=$tmp "$program" "$@"
status=$?
left=$(cd "$tmp" && find . -mindepth 1)
rm -rf "$tmp"
if [ -n "$left" ]; then
  echo "left in the temporary directory:"
  echo "$left"
  exit 1
fi
exit $status
