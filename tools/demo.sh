#!/usr/bin/env bash
# The main job, as far as the system is built: every program introduces
# itself, then the sample program is assembled and run on the simulator,
# the sample C program built and run, and stopped in the debugger. The last
# line says whether every result was the right one; a wrong one ends the
# script with status 1, and a step that fails (a program that ends with
# another status than its own) stops it there, with that program's message.
set -u
bin=${1:-build/bin}
here=$(cd "$(dirname "$0")" && pwd)
for prog in qvppc cpppc cgppc coppc cappc; do
  if [ -x "$bin/$prog" ]; then
    "$bin/$prog" -vers 2>&1
  fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
wrong=()

# Runs one step: its output goes to $out; a step that ends with another
# status than the one wanted stops the script with that program's message.
step() {  # wanted-status command...
  local want=$1 status
  shift
  out=$("$@" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ]; then
    printf '%s\n' "$out"
    echo "== the main job stopped: ${1##*/} ended with status $status, not $want"
    exit 1
  fi
}

# Prints a step's output and notes each expected line that it lacks.
show() {  # output expected...
  local out=$1 line
  shift
  printf '%s\n' "$out"
  for line in "$@"; do
    grep -qxF -- "$line" <<<"$out" || wrong+=("$line")
  done
}

echo
echo "== cappc -o sum.o tools/demo/sum.s"
step 0 "$bin/cappc" -o "$tmp/sum.o" "$here/demo/sum.s"
echo "== vekrun -t -n 12 sum.o (the first instructions, traced; the -n limit ends the run, status 3)"
step 3 "$bin/vekrun" -t -n 12 "$tmp/sum.o"
head -14 <<<"$out"
echo "== vekrun sum.o (to the end, the dc.w 0 after the loop, which no instruction decodes: vekrun"
echo "   stops there with \"illegal instruction\", r3 holding 1+2+...+10 = 55 = 0x37)"
step 0 "$bin/vekrun" "$tmp/sum.o"
show "$out" "stop: illegal instruction at 0x0000000a"
grep -q 'r3:00000037 ' <<<"$out" || wrong+=("r3:00000037")

echo
echo "== qvbuild -o sum_c.o tools/demo/sum.c (C through cpppc, cgppc, coppc, cappc)"
cp "$here/demo/sum.c" "$tmp/sum_c.c"
step 0 "$bin/qvbuild" -o "$tmp/sum_c.o" "$tmp/sum_c.c"
printf '%s\n' "$out"
echo "== vekrun -p total sum_c.o (main returns the sum, also stored in total)"
step 0 "$bin/vekrun" -p total "$tmp/sum_c.o"
show "$out" "program ended, main returned 55" "total = 55"
echo "== qvbuild +debug, then vek -c: stop at sum_c.c:10 (return s), print the locals and the stack"
step 0 "$bin/qvbuild" +debug -o "$tmp/sum_c.o" "$tmp/sum_c.c"
printf '%s\n' "$out"
printf 'break sum_c.c:10\ngo\nx s\nx i\nstack\nquit\n' >"$tmp/stop.in"
step 0 "$bin/vek" -c "$tmp/sum_c.o" <"$tmp/stop.in"
show "$out" "***** breakpoint sum_c.c:10" "    s = 55" "    i = 11" "sum(n=10)" "main()"

echo
if [ ${#wrong[@]} -ne 0 ]; then
  echo "== the main job went wrong: missing from the output above:"
  printf '   %s\n' "${wrong[@]}"
  exit 1
fi
echo "== the main job went right: main returned 55, and vek stopped at sum_c.c:10 with s = 55"
