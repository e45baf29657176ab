#!/usr/bin/env bash
# The main job stops at a step that fails, with that program's message:
# here vekrun, replaced by one that fails, stops it before the C program is
# built; the real programs give the whole job and status 0.
set -u
root=${1:?source directory}
bin=$(cd "${2:?directory of the built programs}" && pwd)
fail=0
bad() { echo "FAIL: $*"; fail=1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for prog in "$bin"/*; do ln -s "$prog" "$tmp/${prog##*/}"; done
rm "$tmp/vekrun"
printf '#!/bin/sh\necho "vekrun: broken on purpose" >&2\nexit 1\n' >"$tmp/vekrun"
chmod +x "$tmp/vekrun"
out=$(bash "$root/tools/demo.sh" "$tmp" 2>&1)
status=$?
[ "$status" = 1 ] || bad "a failing vekrun: status $status"
[[ "$out" == *"vekrun: broken on purpose"* ]] || bad "vekrun's message is not shown"
[[ "$out" == *"== the main job stopped: vekrun ended with status 1, not 3"* ]] || bad "the stop is not said"
[[ "$out" == *"qvbuild -o sum_c.o"* ]] && bad "the job went on after the failing step"
exit $fail
