#!/usr/bin/env bash
# Each script that the README gives as a command runs as one: it has its
# run bit and a #! line, and without arguments it prints a usage line on
# the error stream and ends with status 2, never with a traceback.
set -u
root=${1:?source directory}
fail=0
bad() { echo "FAIL: $*"; fail=1; }
for script in tools/csmith/reduce.py tests/exprshape/check.py tests/exprshape/gen.py tools/debugprog/gen.py tools/debugprog/axes.py; do
  path=$root/$script
  [ -x "$path" ] || bad "$script has no run bit"
  [ "$(head -n 1 "$path")" = "#!/usr/bin/env python3" ] || bad "$script does not start with #!/usr/bin/env python3"
  err=$("$path" 2>&1 >/dev/null </dev/null)
  status=$?
  [ "$status" = 2 ] || bad "$script without arguments ends with $status"
  [[ "$err" == usage:* ]] || bad "$script without arguments says: $err"
  [[ "$err" == *Traceback* ]] && bad "$script without arguments ends in a traceback"
done
for script in tools/csmith/run.sh tools/csmith/compare.sh; do
  path=$root/$script
  [ -x "$path" ] || bad "$script has no run bit"
  [ "$(head -n 1 "$path")" = "#!/bin/bash" ] || bad "$script does not start with #!/bin/bash"
  err=$("$path" 2>&1 >/dev/null </dev/null)
  status=$?
  [ "$status" = 2 ] || bad "$script without arguments ends with $status"
  [[ "$err" == usage:* ]] || bad "$script without arguments says: $err"
done
exit $fail
