#!/bin/bash
# run.sh BUILD_BIN FIRST COUNT [JOBS] [KEEP_DIR]: compares the random
# programs of seeds FIRST .. FIRST+COUNT-1 (compare.sh, JOBS at a time,
# default 4) and prints one line per number, then
#   seeds N, pass P, wrong W, failed F, skipped S; T s
# "wrong" counts seeds where a build computes another checksum than the
# reference; "failed" seeds where a build did not build, crashed or ran out
# of time; "skipped" seeds the reference could not build or finish. A number
# that did not pass is kept under KEEP_DIR (default: csmith-failures in the
# working folder) with its commands. Status 0 when every number passed or was
# skipped. FIRST may also be a list of seeds separated by commas (COUNT is
# then ignored): a fixed sample.
here=$(cd "$(dirname "$0")" && pwd)
case $# in
  0 | 1) ;;
  2) case $2 in *,*) ;; *) set -- ;; esac ;;
esac
[ $# -ge 2 ] || { echo "usage: run.sh BUILD_BIN FIRST COUNT [JOBS] [KEEP_DIR] (FIRST: a program number, or numbers a,b,c without COUNT)" >&2; exit 2; }
B=$1; first=$2; count=$3; jobs=${4:-4}; keep=${5:-csmith-failures}
for tool in csmith powerpc-linux-gnu-gcc qemu-ppc python3; do
  command -v $tool >/dev/null || { echo "run.sh: $tool is not installed" >&2; exit 77; }
done
[ -f "${CSMITH_INCLUDE:-/usr/include/csmith}/safe_math.h" ] ||
  { echo "run.sh: the generator's headers (safe_math.h, package libcsmith-dev) are not installed" >&2; exit 77; }
start=$(date +%s.%N)
case $first in
  *,*) list() { echo "$first" | tr , '\n'; } ;;
  *) list() { seq "$first" $((first + count - 1)); } ;;
esac
out=$(list | xargs -P "$jobs" -I{} "$here/compare.sh" "$B" {} "$keep")
echo "$out" | sort -n
end=$(date +%s.%N)
echo "$out" | awk -v t="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", e - s }')" '
  NF == 0 { next }
  { n++ }
  $2 == "skip" { skip++; next }
  /=(build|run|timeout)/ { failed++; next }
  /=wrong/ { wrong++; next }
  { pass++ }
  END { printf "seeds %d, pass %d, wrong %d, failed %d, skipped %d; %s s\n", n, pass, wrong, failed, skip, t
        exit (wrong + failed > 0) }'
