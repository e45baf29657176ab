#!/bin/bash
# compare.sh BUILD_BIN NUMBER KEEP_DIR: one random program of the program
# generator (number NUMBER), built by qvbuild without and with the optimizer and
# run on the simulator, against the same program built by the PowerPC
# cross compiler and run under the user-mode emulator. With CSMITH_FLOAT=1
# the program computes in float and double too (--float), and is built
# also with +debug and +debug -O. Prints one line:
#   NUMBER plain=RESULT opt=RESULT [debug=RESULT debugopt=RESULT]
#                                      (RESULT: ok, wrong, build, run, timeout)
#   NUMBER skip REASON                 (the reference could not build or run it,
#                                      or the program converts a floating value
#                                      that its integer type cannot hold)
# and keeps the folder of a number that did not pass under KEEP_DIR/NUMBER, with
# the commands that show it in `commands`. Status 0 when both builds agree
# with the reference or the number was skipped.
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 3 ] || { echo "usage: compare.sh BUILD_BIN NUMBER KEEP_DIR" >&2; exit 2; }
B=$(cd "$1" && pwd); s=$2; keep=$(mkdir -p "$3" && cd "$3" && pwd)
: "${CSMITH_INCLUDE:=/usr/include/csmith}"
: "${SIM_MILLIONS:=400000}"       # instructions, in millions
: "${SIM_SECONDS:=1800}"          # processor time of one simulator run
: "${REF_SECONDS:=10}"            # processor time of the reference run
: "${CPU_SECONDS:=120}"           # processor time of one pass
: "${MEM_KB:=4000000}"            # address space of one pass or run
# Each of our programs runs under a processor-time limit, and each pass,
# unless it is a sanitizer build (whose shadow memory needs the address
# space), under a memory limit: a pass that runs away is a failure, not a
# stuck or swapping machine. The simulator reserves the whole 4 GB target
# space at start, so it has only the time limit; that one is long, since a
# valid program may loop billions of times where the reference compiler
# has folded the loop away (some 300,000 million instructions, minutes).
# The reference, too, is measured by processor time alone (no wall-time
# limit), so that which numbers are compared does not depend on how loaded
# the machine is.
passlimits="ulimit -t $CPU_SECONDS"
nm -D "$B/cgppc" 2>/dev/null | grep -q __asan_init || passlimits="$passlimits; ulimit -v $MEM_KB"
limits="ulimit -t $SIM_SECONDS"  # (a run past it may end by SIGXCPU or by SIGKILL)
opts="--no-longlong --no-math64 --no-inline-function --no-argc --no-hash-value-printf --no-builtins --no-packed-struct"
builds="plain opt"
if [ "${CSMITH_FLOAT:-0}" = 1 ]; then opts="$opts --float"; builds="plain opt debug debugopt"
else opts="$opts --no-float"; fi
flags() { case $1 in opt) echo -O ;; debug) echo +debug ;; debugopt) echo +debug -O ;; esac; }
d=$(mktemp -d "${TMPDIR:-/tmp}/csmith.$s.XXXXXX")
cd "$d" || exit 1
csmith -s "$s" $opts > gen.c 2>/dev/null || { echo "$s skip generator"; rm -rf "$d"; exit 0; }
python3 "$here/prepare.py" < gen.c > prog.c
rm gen.c
# the generator's safe arithmetic without its float part
sed '/^#ifdef __STDC__/,$d' "$CSMITH_INCLUDE/safe_math.h" > safe_math.h && echo '#endif' >> safe_math.h
inc="-i$here/include -i$d"
# the operands where csmith mixes pointer types get a cast (both sides
# compile the same text; a cast that does not settle it shows as a build
# failure below)
if [ "${CSMITH_FLOAT:-0}" = 1 ]; then
  (eval "$passlimits"; exec python3 "$here/prepare.py" --casts "$B/qvbuild" $inc -dRANDPROG_SIM -o casts.o prog.c) >/dev/null 2>&1
  rm -f casts.o
fi
# The reference multiplies and adds in separate steps as we do (no fused
# multiply-add). A union that overlays bit-fields reads them in the
# reference's order.
extra=""
if grep -q '^union' prog.c && grep -qE '^ +(const +)?(volatile +)?unsigned +f[0-9]+ *: *[0-9]+ *;' prog.c; then extra="-p-rb"; fi
ref="powerpc-linux-gnu-gcc -std=gnu89 -fsigned-char -O1 -ffp-contract=off -w -I$here/include -I$d"
{
  echo "# reference"
  echo "$ref -Dmain=csmain -c -o prog.ref.o prog.c && $ref -c -o harness.o harness.c && powerpc-linux-gnu-gcc -static -o ref prog.ref.o harness.o && qemu-ppc ./ref"
  for o in $builds; do
    flag=$(flags $o)
    echo "# $o"
    echo "$B/qvbuild $flag $extra $inc -dRANDPROG_SIM -o $o.o prog.c && $B/vekrun -m $SIM_MILLIONS -p checksum $o.o"
  done
} > commands
printf '#include <stdio.h>\nextern unsigned checksum; int csmain(void);\nint main(void) { csmain(); printf("%%08X\\n", checksum); return 0; }\n' > harness.c
if ! { $ref -Dmain=csmain -c -o prog.ref.o prog.c && $ref -c -o harness.o harness.c &&
       powerpc-linux-gnu-gcc -static -o ref prog.ref.o harness.o; } >ref.err 2>&1; then
  echo "$s skip reference-build"; rm -rf "$d"; exit 0
fi
want=$(ulimit -t "$REF_SECONDS"; exec qemu-ppc ./ref 2>/dev/null)
if [ $? -ne 0 ] || [ -z "$want" ]; then echo "$s skip reference-run"; rm -rf "$d"; exit 0; fi
line="$s"; bad=0
for o in $builds; do
  flag=$(flags $o)
  mkdir $o && cp prog.c $o/
  if ! (eval "$passlimits"; exec "$B/qvbuild" $flag $extra $inc -dRANDPROG_SIM -o $o.o $o/prog.c) >$o.err 2>&1; then
    r=build
  else
    (eval "$limits"; exec "$B/vekrun" -m "$SIM_MILLIONS" -p checksum $o.o) >$o.out 2>&1
    st=$?
    got=$(sed -n 's/^checksum = \(-\{0,1\}[0-9]*\)$/\1/p' $o.out | head -1)
    [ -n "$got" ] && got=$(printf '%08X' $((got & 0xFFFFFFFF)))
    if [ $st -eq 152 ] || [ $st -eq 137 ] || grep -q '^stop: \(count reached\|.*limit\)' $o.out; then r=timeout
    elif [ $st -ne 0 ] || [ -z "$got" ]; then r=run
    elif [ "$got" = "$want" ]; then r=ok
    else r=wrong; echo "want $want got $got" >> $o.err; fi
  fi
  [ $r = ok ] || bad=1
  line="$line $o=$r"
done
# A floating value converted to an integer type that cannot hold it is
# undefined in C, and csmith writes such conversions (an int32_t assigned
# a float sum of 1.5e17): the reference saturates to INT32_MAX where our
# helpers give 0xFFFFFFFF. A program whose builds all ran but computed another
# checksum is built once more by the reference with its conversion check,
# which traps on such a conversion; one that traps is skipped.
if [ $bad = 1 ] && [ "${CSMITH_FLOAT:-0}" = 1 ] && ! echo "$line" | grep -qE '=(build|run|timeout)'; then
  if $ref -fsanitize=float-cast-overflow -fsanitize-undefined-trap-on-error -Dmain=csmain -c -o prog.chk.o prog.c \
       >/dev/null 2>&1 && powerpc-linux-gnu-gcc -static -o chk prog.chk.o harness.o >/dev/null 2>&1; then
    { (ulimit -t "$REF_SECONDS"; exec qemu-ppc ./chk) >/dev/null; } 2>/dev/null
    # (status 133: ended by SIGTRAP)
    if [ $? -eq 133 ]; then echo "$s skip undefined-conversion"; rm -rf "$d"; exit 0; fi
  fi
fi
echo "$line"
if [ $bad = 1 ]; then mkdir -p "$keep" && rm -rf "$keep/$s" && mv "$d" "$keep/$s"; exit 1; fi
rm -rf "$d"
