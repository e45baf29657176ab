#!/bin/bash
# compare.sh BUILD_BIN NUMBER [qvbuild options]: builds a random program (gen.py)
# with ours and with the host's cc, runs ours on the simulator and compares
# `result`. Prints "NUMBER ok", "NUMBER MISMATCH want W got G DIR", or
# "NUMBER buildfail|runfail|timeout|hostfail|hosttimeout DIR" (keeping DIR).
# Each pass of ours runs under a processor-time limit and the simulator under
# an instruction and a processor-time limit, so that a pass or a program that
# runs away is a failure rather than a stuck run; the host's run too. Processor
# time, not wall time: how busy the machine is decides nothing.
here=$(cd "$(dirname "$0")" && pwd)
B=$1; s=$2; shift 2
: "${SIM_LIMIT:=2000000000}"      # instructions
: "${SIM_SECONDS:=120}"           # processor time of one simulator run
: "${HOST_SECONDS:=10}"           # processor time of the host's run
: "${CPU_SECONDS:=120}"           # processor time of one pass
d=$(mktemp -d "${TMPDIR:-/tmp}/randprog.XXXXXX")
python3 "$here/gen.py" "$s" > "$d/main.c"
printf '#undef main\n#include <stdio.h>\nextern unsigned result; int realmain(void);\nint main(void) { realmain(); printf("%%u\\n", result); return 0; }\n' > "$d/harness.c"
cc -w -O1 -Dmain=realmain -o "$d/host" "$d/main.c" "$d/harness.c" || { echo "$s hostfail $d"; exit 1; }
want=$(ulimit -t "$HOST_SECONDS"; exec "$d/host") || { echo "$s hosttimeout $d"; exit 1; }
want=$(( want & 0xFFFFFFFF ))
(ulimit -t "$CPU_SECONDS"; exec "$B/qvbuild" "$@" -o "$d/prog.o" "$d/main.c") >/dev/null 2>"$d/err" || { echo "$s buildfail $d"; exit 1; }
(ulimit -t "$SIM_SECONDS"; exec "$B/vekrun" -n "$SIM_LIMIT" -p result "$d/prog.o") >"$d/out" 2>&1
st=$?
if [ $st -eq 152 ] || [ $st -eq 137 ] || grep -q '^stop: \(count reached\|.*limit\)' "$d/out"; then echo "$s timeout $d"; exit 1; fi
got=$(sed -n 's/^result = \(-\{0,1\}[0-9]*\)$/\1/p' "$d/out" | head -1)
if [ $st -ne 0 ] || [ -z "$got" ]; then echo "$s runfail $d"; exit 1; fi
got=$(( got & 0xFFFFFFFF ))
if [ "$got" == "$want" ]; then echo "$s ok"; rm -rf "$d"; else echo "$s MISMATCH want $want got $got $d"; exit 1; fi
