#!/bin/bash
# run.sh BUILD_BIN FIRST COUNT [JOBS] [--csmith] [compare.py options]:
# compare.py on the generated programs FIRST .. FIRST+COUNT-1 (with
# --csmith the programs of csmith -s FIRST ..; FIRST may also be a list of
# numbers separated by commas), JOBS at a time (default 4), in both builds;
# prints per build the programs, stops and values compared and the
# differences by kind, with the first example of each and the command that
# shows one program's differences. Status 0 when nothing differs.
here=$(cd "$(dirname "$0")" && pwd)
B=$(cd "$1" && pwd); first=$2; count=$3; jobs=${4:-4}; shift 4 2>/dev/null || shift $#
kind=--generated
if [ "$1" = --csmith ]; then kind=--csmith; shift; fi
command -v python3 >/dev/null && command -v gdb >/dev/null && command -v cc >/dev/null ||
  { echo "run.sh: python3, gdb or cc is not installed" >&2; exit 77; }
d=$(mktemp -d "${TMPDIR:-/tmp}/debugprog.XXXXXX")
trap 'rm -rf "$d"' EXIT
if [[ $first == *,* ]]; then numbers=$(echo "$first" | tr , '\n'); else numbers=$(seq "$first" $((first + count - 1))); fi
start=$(date +%s)
echo "$numbers" | xargs -P "$jobs" -I{} sh -c 'h=$0; b=$1; d=$2; k=$3; shift 3; "$h/compare.py" "$b" $k {} --json "$d/{}.json" "$@" >/dev/null 2>&1' \
  "$here" "$B" "$d" "$kind" "$@"
# every program's result by name: one whose run left none is a failure
python3 "$here/summary.py" $(for s in $numbers; do echo "$d/$s.json"; done)
st=$?
echo "$(date +%s) $start" | awk '{ printf "%d s\n", $1 - $2 }'
echo "one program: $here/compare.py $B $kind N --verbose [--builds plain|opt] [--keep DIR]"
rm -rf "$d"
exit $st
