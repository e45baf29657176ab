#!/bin/bash
# run.sh BUILD_BIN FIRST COUNT [JOBS] [qvbuild options]: compare.sh on seeds
# FIRST .. FIRST+COUNT-1, JOBS at a time (default 4), each without and with
# the optimizer; prints the seeds that did not pass and then
#   seeds N, pass P, wrong W, failed F; T s
# Status 0 when every number passed in both builds.
here=$(cd "$(dirname "$0")" && pwd)
B=$(cd "$1" && pwd); first=$2; count=$3; jobs=${4:-4}; shift 4 2>/dev/null || shift $#
command -v python3 >/dev/null && command -v cc >/dev/null || { echo "run.sh: python3 or cc is not installed" >&2; exit 77; }
start=$(date +%s.%N)
out=$(seq "$first" $((first + count - 1)) | xargs -P "$jobs" -I{} sh -c \
  'h=$0; b=$1; shift; p=$("$h/compare.sh" "$b" {} "$@" 2>&1 | tail -1); o=$("$h/compare.sh" "$b" {} -O "$@" 2>&1 | tail -1); echo "{} plain: $p / opt: $o"' \
  "$here" "$B" "$@")
end=$(date +%s.%N)
echo "$out" | grep -v 'plain: [0-9]* ok / opt: [0-9]* ok$' | sort -n
echo "$out" | awk -v t="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", e - s }')" '
  NF == 0 { next }
  { n++ }
  /MISMATCH/ { wrong++; next }
  / ok \/ opt: [0-9]* ok$/ { pass++; next }
  { failed++ }
  END { printf "seeds %d, pass %d, wrong %d, failed %d; %s s\n", n, pass, wrong, failed, t; exit (wrong + failed > 0) }'
