#!/usr/bin/env bash
# Each script that the README gives as a command runs as one: it has its
# run bit and a #! line, and without arguments it prints a usage line on
# the error stream and ends with status 2, never with a traceback.
set -u
root=${1:?source directory}
fail=0
bad() { echo "FAIL: $*"; fail=1; }
for script in tools/csmith/reduce.py tests/exprshape/check.py tests/exprshape/gen.py tools/debugprog/gen.py \
              tools/debugprog/axes.py tools/csmith/run.sh tools/csmith/compare.sh; do
  path=$root/$script
  case $script in *.py) shebang='#!/usr/bin/env python3' ;; *) shebang='#!/bin/bash' ;; esac
  [ -x "$path" ] || bad "$script has no run bit"
  [ "$(head -n 1 "$path")" = "$shebang" ] || bad "$script does not start with $shebang"
  err=$("$path" 2>&1 >/dev/null </dev/null)
  status=$?
  [ "$status" = 2 ] || bad "$script without arguments ends with $status"
  [[ "$err" == usage:* ]] || bad "$script without arguments says: $err"
  [[ "$err" == *Traceback* ]] && bad "$script without arguments ends in a traceback"
done
exit $fail
