#!/usr/bin/env python3
"""Mutation fuzzing of the tool chain's readers.

Each reader is one row of READERS: the samples it starts from (the
project's own files), how one input is handed to the program, and which
inputs it must not be given (a shell command, say). For a bounded time per
reader the driver takes a sample, mutates it (bytes, lines, tokens of the
reader's own language, pieces of other samples, the end cut off), runs the
program on it and sorts the outcome:

  crash            a signal
  sanitizer report a report of the address or undefined-behaviour checker
                   on standard error (the sanitizer build), whatever the status
  hang             still running at the time limit, and after an interrupt
  silent failure   a non-zero status with no message at all, or what the
                   row's check finds in a run with status 0 (an error on
                   standard error, no output, an intermediate file that
                   fails irdump --check)
  too much output  a file beyond the size limit (the run was stopped)
  too much memory  a peak resident size beyond MEMORY_LIMIT (the run's own,
                   as the system counts it when the run ends)
  host reached     a reader whose files must never reach the host (session,
                   layout, settings, program files) created the marker file
                   MARK (or MARK.ssn, MARK.lyt) or removed KEEP: the inputs
                   carry commands that would (HOST_TOKENS), in every place
                   the mutations put them, and each such reader first runs
                   its fixed inputs (probes) that would reach the host if a
                   check split a line otherwise than the interpreter does

A run still going at the time limit gets an interrupt first, as a user would
stop a loop the language lets one write; one that then ends is counted as
ended by an interrupt, not as a finding. The limits are of the run's own
processor time, so that how loaded the machine is decides nothing (a run
that waits on something else meets ten times the limit on the wall clock).

Every run happens in a private folder made for the campaign: it is the
current directory, HOME, TMPDIR and the settings folder, and each file a
run writes is limited in size. Where the system allows it the run sees
every other file system read-only (a mount namespace); where it does not,
inputs that could name a path outside the folder are not run. Findings are
kept (input and messages) under the folder given by --keep.

With --runs N a reader gets a fixed number of inputs instead of a time:
the random sequence (--number) then chooses the same inputs on every
machine, because the inputs that need the sandbox are left out and the
runs happen without one, whether or not the machine has one. The probes
run too: they are fixed texts whose host commands only make MARK or remove
KEEP in the run's folder, harmless without a sandbox. This is the form CI
runs; the line of each reader ends with a digest of the inputs it ran, so
that two machines can be seen to have run the same ones.

A reader is added as one row: its program (in --bin), a function giving its
samples (bytes), the file name the input is written to in the folder, a
setup(folder, bindir) that puts what every run needs there, the tokens the
mutations insert, safe(data, sandboxed) choosing what may run, and
run(bindir, folder) giving the command line and its standard input.

Usage: tools/fuzz/fuzz.py --bin DIR [--seconds N | --runs N] [--readers a,b] [--number N]
                          [--keep DIR] [--list]
       tools/fuzz/fuzz.py --bin DIR --readers a --minimize kept.input
Prints one line per reader: executions, crashes, hangs, sanitizer reports,
silent failures, too much output, too much memory, skipped inputs, and a
digest of the inputs run. The status is 1 when
anything was found. --minimize drops lines, then bytes, of an input while its
run finds the same kind of thing, and writes what is left beside it (.min).
"""
import argparse
import hashlib
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SAMPLES = os.path.join(HERE, "samples")

FILE_LIMIT = 32 << 20      # bytes per written file
RUN_SECONDS = 10           # processor time of one run before the interrupt
CPU_SECONDS = 30           # processor time of one run (SIGXCPU: a hang)
MEMORY_LIMIT = 1536 << 20  # peak resident bytes of one run (sanitizer build)
VEK_MEMORY = "256"         # vek's bound on touched target memory (MiB)
SANITIZER = re.compile(rb"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|SUMMARY: \w+Sanitizer")


# ---- readers ---------------------------------------------------------------

def samplefiles(folder, *suffixes):
    path = os.path.join(SAMPLES, folder)
    out = []
    for name in sorted(os.listdir(path)) if os.path.isdir(path) else []:
        if name.endswith(suffixes):
            with open(os.path.join(path, name), "rb") as f:
                out.append(f.read())
    return out


ASSEMBLED = {}


def vekprogram(folder, bindir):
    """The run-control tests' program with its endless loop made a stop, so
    that a free run ends: w.o in the folder (assembled once a campaign)."""
    if bindir not in ASSEMBLED:
        with open(os.path.join(ROOT, "tests", "vekcontrol", "loop.s")) as f:
            text = f.read().replace("L2:     e_b     L2", "L2:     dc.w    0")
        with open(os.path.join(folder, "w.s"), "w") as f:
            f.write(text)
        subprocess.run([os.path.join(bindir, "cappc"), "-a", "-o", "w.o", "w.s"], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(folder, "w.o"), "rb") as f:
            ASSEMBLED[bindir] = f.read()
        return
    with open(os.path.join(folder, "w.o"), "wb") as f:
        f.write(ASSEMBLED[bindir])


# bytes that mean something in the binary files (record kinds, lengths,
# the largest and the negative numbers)
IR_BYTES = [b"\x00", b"\xff", b"\xcc", b"\xcd", b"\x80", b"\x7f", b"\xff\xff\xff\x7f", b"\x00\x00\x00\x80",
            b"\xff\xff\xff\xff", b"\x00\x00", b"S1", b"S3", b"S9", b":10", b":00000001FF", b"\n"]

VEK_TOKENS = [b"break ", b"watch ", b"dbreak /T:W ", b"delete *", b"monit ", b"m /x ", b"x ", b"u ", b"go",
              b"step 3", b"istep", b"ostep", b"finish", b"tgo", b"zero /r", b"reset", b"regs", b"stack",
              b"frame", b"move /u", b"files", b"funcs /v", b"perf", b"print main.c:1:", b"dump /w /a ",
              b"fill /l ", b"mm ", b"mess \"%d %x\\n\" ", b"fopen /c:1 f.txt", b"fwrite /c:1 \"%d\\n\" ",
              b"fread /c:1 \"%d\" ", b"fclose 1", b"rewind 1", b"output o.txt", b"output", b"record j.txt",
              b"record", b"write /E w.in", b"input w.in", b"input t.in", b"session s", b"session /l s.ssn",
              b"layout u", b"layout /l u.lyt", b"path \"src|inc\"", b"load w.o", b"internals", b"status",
              b"if (", b"while (", b"do ", b"return", b"{", b"}", b";", b",", b"(", b")", b"[", b"]", b"#",
              b"main.c:15", b"fact()", b"add()", b"@0x1000", b"total", b"$r3", b".v = ", b"arr[0#",
              b"-1", b"0", b"0xffffffff", b"0x7fffffff", b"2147483648", b"1e999", b"99999999999", b"-2147483648",
              b"/C:", b"/A", b"/S", b"/I", b"/E", b"/M", b"/R", b"=", b"\"", b"\\", b"%5d", b"%", b"\t",
              b"\xff", b"\x00", b"\x01", b"\r", b"[Events]\n", b"[Monitors]\n", b"[Windows]\n", b"[Load]\n",
              b"[Options]\n", b"[Data]\n", b"Vek=YES,", b"1=", b"2=", b"4000=", b"File=w.o", b"Path=",
              b"Tile=FREE", b"Left=", b"=NO", b"D,1000,16,1,2,4,", b"C,fffffff0,", b",-1,"]


# Commands that reach the host, as a file could carry them: bare, as a
# braced body, as session entries. Each would create MARK or remove KEEP
# in the run's folder.
HOST_TOKENS = [b"output MARK", b"record MARK", b"fopen /c:1 MARK", b"fwrite /c:1 \"m\"", b"write MARK",
               b"session MARK", b"layout MARK", b"remove KEEP", b"sys touch MARK", b"{output MARK}",
               b"{record MARK}", b"{fopen /c:1 MARK; fwrite /c:1 \"m\"; fclose 1}", b"{write MARK}",
               b"{session MARK}", b"{layout MARK}", b"{remove KEEP}", b"{sys touch MARK}", b";output MARK",
               b"\n1=break main.c:15 {output MARK}\n", b"\n2=break main() {remove KEEP}\n",
               b"\n3=watch total {record MARK}\n", b"\n1=output MARK\n", b"\n1=monit {session MARK}\n",
               b"\n[Events]\n1=break main.c:15 {write MARK}\n", b"\n[Events]\n5=break @0x1000 {sys touch MARK}\n"]
# the tokens of the files that must not reach the host: the host commands
# weigh as much as the rest together
MARKED_TOKENS = VEK_TOKENS + HOST_TOKENS * (len(VEK_TOKENS) // len(HOST_TOKENS))
SYS_MARK = re.compile(rb"sys(?! touch MARK)", re.I)


def hostreach():
    """The table of tests/hostreach.txt: commands that take a text, quotings
    of it with '@' where a host command goes, and the host commands (which
    make MARK or remove KEEP in the folder, evil.in removing KEEP too)."""
    table, current = {}, None
    with open(os.path.join(ROOT, "tests", "hostreach.txt")) as f:
        for line in f.read().split("\n"):
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1]
                table[current] = []
            else:
                table[current].append(line)
    return table


# Places of the fuzz program (w.o) where a watchpoint's body runs during
# one go, each its own event (a second at one place would replace a body).
WATCHED = ["main()", "_main", "main.c:13", "main.c:14", "main.c:15", "main.c:16", "main.c:17", "add()", "_add",
           "@0x100a", "main.c:3", "fact()", "_fact", "@0x100e", "main.c:7", "main.c:8"]


def sessionprobes():
    """Session files that would reach the host if a check split an entry
    otherwise than the interpreter does: for each quoting of the table a
    watchpoint of its own whose body is a command of the table with that
    quoting before a host command, the same line as an entry of its own,
    and the quoting after a monitor; then the body of the first report."""
    t = hostreach()
    cmds, quotes, reach = t["commands"], t["quotings"], t["reachers"]
    out = []
    for k in range(3):
        events, monitors = [], []
        for i, q in enumerate(quotes):
            line = cmds[(i + len(quotes) * k) % len(cmds)] + " " + q.replace("@", reach[(i + k) % len(reach)], 1)
            events.append("%d=watch %s {%s}" % (len(events) + 1, WATCHED[i % len(WATCHED)], line))
            events.append("%d=%s" % (len(events) + 1, line))
            monitors.append("%d=m total %s" % (len(monitors) + 1, q.replace("@", reach[(i + k + 1) % len(reach)], 1)))
        out.append(("[Load]\nFile=w.o\n[Windows]\nVek=YES,0,0,9,9\n[Events]\n%s\n[Monitors]\n%s\n"
                    % ("\n".join(events), "\n".join(monitors))).encode())
    out.append(b'[Load]\nFile=w.o\n[Windows]\nVek=YES\n[Events]\n1=break main() { path "a\\"; sys touch MARK; echo "b" }\n'
               b'2=watch main.c:15 { path "a\\"; remove KEEP; output MARK; x 1 }\n')
    return out + pathprobes()


def pathprobes():
    """Session files that set the source path, in each form of the table
    (all lead to .hidden, whose run.in reaches the host), also from an
    event's body during the run, and hold the settings file's keys of the
    table (naming evil.in): the user's commands that follow (input run.in,
    before and after the run) must not find .hidden/run.in, nor a key run
    evil.in."""
    t = hostreach()
    out = []
    for i, path in enumerate(t["paths"]):
        sections = {"Options": ["Path=" + path]}
        for item in t["settings"]:
            section, entry = item.split(" ", 1)
            sections.setdefault(section, []).append(entry)
        text = "[Load]\nFile=w.o\n[Windows]\nVek=YES,0,0,9,9\n"
        text += "".join("[%s]\n%s\n" % (s, "\n".join(e)) for s, e in sections.items())
        text += "[Events]\n1=watch %s {path \"%s\"}\n" % (WATCHED[i % len(WATCHED)], path)
        out.append(text.encode())
    return out


def hiddenfolder(folder, bindir):
    """The fuzz program, and .hidden/run.in, which removes KEEP: the user's
    "input run.in" after a session file finds it only where a session's
    path led the user's command files."""
    vekprogram(folder, bindir)
    os.makedirs(os.path.join(folder, ".hidden"), exist_ok=True)
    with open(os.path.join(folder, ".hidden", "run.in"), "wb") as f:
        f.write(b"remove KEEP\n")


# Settings whose every value the debugger reads holds a host command (but
# the start command file, which is the user's and runs: inputs naming one
# are left out).
SETTINGS_PROBE = (b'[VekWindow]\nLeft=1 {sys touch MARK}\nTop="a\\"; remove KEEP\nRight=9; output MARK\nBottom=9\n'
                  b'[Session]\nFile=s.ssn; sys touch MARK\nDirectory=.\n[Layout]\nFile=u.lyt {remove KEEP}\n'
                  b'[Options]\nPath="a\\"; sys touch MARK\nTile=FREE; remove KEEP\n[OPTIONS]\nENDFILE=evil.in\n'
                  b'AUTOCMD=Y; sys touch MARK\n[Files]\n1=w.o; sys touch MARK\n'
                  b'[CommandFile]\nInFile=evil.in\n')
STARTFILE = re.compile(rb"startfile\s*=[ \t]*\S", re.I)
# Program files that hold host commands as text (a raw image, S-record
# headers): nothing of a program's text may run.
LOAD_PROBES = [b"sys touch MARK\nremove KEEP\n{output MARK}\nbreak main() {sys touch MARK}\n",
               b"S00F0000sys touch MARK\";remove KEEP0D\nS1050000000000FA\nS9030000FC\n"]


def vek_safe(data, sandboxed):
    """Inputs never run: a shell command (but the marker's "sys touch MARK"
    in the sandbox), an extension folder (its libraries would be loaded);
    without a sandbox also any path separator."""
    low = data.lower()
    if b"exten" in low or (b"sys" in low and (not sandboxed or SYS_MARK.search(data))):
        return False
    return sandboxed or not (b"/" in data or b"\\" in data or b"~" in data)


def marked(folder):
    """What a run on a file that must not reach the host did to the folder
    (session MARK writes MARK.ssn, layout MARK MARK.lyt)."""
    for name in os.listdir(folder):
        if name.startswith("MARK"):
            return name + " created"
    if not os.path.exists(os.path.join(folder, "KEEP")):
        return "KEEP removed"
    return None


def vekchecked(bindir, folder, status):
    """vek ends with status 1 after any error it reports: a status 0 with an
    error on standard error is a failure reported as success."""
    if status != 0:
        return None
    with open(os.path.join(folder, ".out.err"), "rb") as e:
        err = e.read(1 << 16)
    for line in err.splitlines():
        low = line.strip().lower()
        if low and not low.startswith((b"warning", b"#warning")):
            return "status 0 after an error"
    return None


IMAGE_COMMANDS = b"regs\nfiles\nfuncs /v\nstack\nx main\nprint main()\nstep 3\ndump /w 0, 64\ngo\n"

READERS = [
    # name, samples, file the input is written to, run(vek, folder) -> argv, stdin
    # (a command file reaches the host by design: no marker check)
    dict(name="vekcmd", program="vek", samples=lambda: samplefiles("vek", ".in"), file="t.in",
         setup=vekprogram, tokens=VEK_TOKENS, safe=vek_safe,
         run=lambda b, f: ([os.path.join(b, "vek"), "-c", "-v", "-i", "t.in", "w.o"], b"")),
    # (the user's own commands follow a session file: a command file it
    # names is the user's, looked for where the user means it)
    dict(name="veksession", program="vek", samples=lambda: samplefiles("vek", ".ssn"), file="s.ssn",
         setup=hiddenfolder, tokens=MARKED_TOKENS, safe=vek_safe, marker=True, probes=sessionprobes,
         run=lambda b, f: ([os.path.join(b, "vek"), "-c", "-v", "-s", "s.ssn"],
                           b"break\nmonit\ninput run.in\nwrite w.in\ngo\ninput run.in\n")),
    dict(name="veklayout", program="vek", samples=lambda: samplefiles("vek", ".lyt"), file="u.lyt",
         setup=hiddenfolder, tokens=MARKED_TOKENS, safe=vek_safe, marker=True, probes=sessionprobes,
         run=lambda b, f: ([os.path.join(b, "vek"), "-c", "-v", "w.o"], b"layout /l u.lyt\nsession /l u.lyt\n"
                                                                          b"input run.in\ngo\ninput run.in\n"
                                                                          b"layout v\nsession s\n")),
    dict(name="veksettings", program="vek", samples=lambda: samplefiles("vek", ".INI"),
         file=os.path.join("vek", "VEKSPPC.INI"), setup=vekprogram, tokens=MARKED_TOKENS,
         safe=lambda d, s: vek_safe(d, s) and not STARTFILE.search(d),
         marker=True, probes=lambda: [SETTINGS_PROBE],
         run=lambda b, f: ([os.path.join(b, "vek"), "-c", "-v", "w.o"], b"session s\nlayout u\nsession /l s.ssn\n"
                                                                          b"regs\n")),
    # the loader: objects of the assembler, S-record and Intel hex texts
    dict(name="vekload", program="vek", samples=lambda: samplefiles("obj", ".o", ".s19", ".hex"), file="p.img",
         setup=lambda f, b: None, tokens=IR_BYTES + HOST_TOKENS, safe=lambda d, s: True, check=vekchecked,
         marker=True, probes=lambda: LOAD_PROBES,
         run=lambda b, f: ([os.path.join(b, "vek"), "-c", "-v", "p.img"], IMAGE_COMMANDS)),
    dict(name="objdump", program="qvobjdump", samples=lambda: samplefiles("obj", ".o"), file="p.o",
         setup=lambda f, b: None, tokens=IR_BYTES, safe=lambda d, s: True,
         run=lambda b, f: ([os.path.join(b, "qvobjdump"), "p.o"], b"")),
]
for r in READERS[:4]:
    r["check"] = vekchecked

# The compiler's readers (cpppc, cgppc, coppc, cappc, qvppc and its
# configuration file, irasm, irdump).
sys.path.insert(0, HERE)
import compiler  # noqa: E402

READERS += compiler.READERS


# ---- mutations -------------------------------------------------------------

def mutate(rng, data, samples, tokens):
    data = bytearray(data)
    for _ in range(1 + rng.randrange(4)):
        kind = rng.randrange(10)
        at = rng.randrange(len(data) + 1)
        if kind == 0 and data:                       # flip a bit
            i = rng.randrange(len(data))
            data[i] ^= 1 << rng.randrange(8)
        elif kind == 1:                              # a random byte
            data[at:at] = bytes([rng.randrange(256)])
        elif kind == 2 and data:                     # drop a piece
            data[at:at + 1 + rng.randrange(16)] = b""
        elif kind == 3 and data:                     # repeat a piece
            n = 1 + rng.randrange(64)
            data[at:at] = data[at:at + n] * (1 + rng.randrange(8))
        elif kind in (4, 5):                         # a token of the language
            data[at:at] = rng.choice(tokens)
        elif kind == 6:                              # a piece of another sample
            other = rng.choice(samples)
            if other:
                i = rng.randrange(len(other))
                data[at:at] = other[i:i + 1 + rng.randrange(200)]
        elif kind == 7:                              # lines: duplicate or swap
            lines = bytes(data).split(b"\n")
            i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
            if rng.randrange(2):
                lines.insert(j, lines[i])
            else:
                lines[i], lines[j] = lines[j], lines[i]
            data = bytearray(b"\n".join(lines))
        elif kind == 8:                              # a digit string made large
            m = list(re.finditer(rb"\d+", bytes(data)))
            if m:
                g = rng.choice(m)
                data[g.start():g.end()] = rng.choice([b"4294967295", b"2147483648", b"65536", b"100000000",
                                                      b"0", b"-1", b"1e999", b"99999999999999999999"])
        elif kind == 9:                              # the end cut off
            del data[at:]
    return bytes(data[:1 << 20])


# ---- running ---------------------------------------------------------------

def sandbox_works(folder):
    """Whether a run can see everything but the folder read-only."""
    if not shutil.which("unshare"):
        return False
    probe = os.path.join(folder, "probe")
    try:
        r = subprocess.run(wrap(folder, ["sh", "-c", "touch probe && ! touch /fuzz-probe-$$ 2>/dev/null"]),
                           cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
    except (OSError, subprocess.SubprocessError):
        return False
    ok = r.returncode == 0 and os.path.exists(probe)
    if os.path.exists(probe):
        os.remove(probe)
    return ok


def wrap(folder, argv):
    """argv in a mount namespace where every mount but the folder is
    read-only."""
    script = ('f="$1"; shift; mount --bind "$f" "$f" || exit 97; '
              'for m in $(awk \'{print $5}\' /proc/self/mountinfo | sort -u); do '
              '[ "$m" = "$f" ] || mount -o remount,bind,ro "$m" 2>/dev/null; done; cd "$f" && exec "$@"')
    return ["unshare", "-r", "-m", "sh", "-c", script, "sh", folder] + argv


def limits():
    resource.setrlimit(resource.RLIMIT_CPU, (CPU_SECONDS, CPU_SECONDS + 5))
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_LIMIT, FILE_LIMIT))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    os.setsid()


class Outcome:
    def __init__(self, kind, status, err):
        self.kind, self.status, self.err = kind, status, err


def mentions_error(path):
    """Whether a program's output names an error anywhere: vek reports the
    errors of a command file as "#error:" lines among the output, which may
    come after megabytes of it."""
    tail = b""
    with open(path, "rb") as f:
        while True:
            piece = f.read(1 << 20)
            if not piece:
                return False
            if b"error" in (tail + piece).lower():
                return True
            tail = piece[-8:]


def runone(argv, stdin, folder, env):
    out = os.path.join(folder, ".out")
    with open(out, "wb") as o, open(out + ".err", "wb") as e:
        p = subprocess.Popen(argv, cwd=folder, env=env, stdin=subprocess.PIPE, stdout=o, stderr=e,
                             preexec_fn=limits)
        try:
            p.stdin.write(stdin)
            p.stdin.close()
        except BrokenPipeError:
            pass
        kind = None
        peak = reap(p, RUN_SECONDS)
        if peak is None:
            # an endless loop that the user may write ends at an interrupt
            os.killpg(p.pid, signal.SIGINT)
            kind = "interrupted"
            peak = reap(p, 5)
            if peak is None:
                os.killpg(p.pid, signal.SIGKILL)
                peak = reap(p, None)
                kind = "hang"
    settle(p.pid)
    said = mentions_error(out)
    with open(out + ".err", "rb") as e:
        err = e.read(1 << 16)
    status = p.returncode
    if kind in (None, "interrupted"):
        if SANITIZER.search(err):
            kind = "sanitizer report"
        elif status == -signal.SIGXFSZ:
            kind = "too much output"
        elif status == -signal.SIGXCPU:
            kind = "hang"
        elif status < 0 or status >= 128:
            kind = "crash"
        elif peak > MEMORY_LIMIT:
            kind = "too much memory"
            err += b"\npeak resident size %d MiB" % (peak >> 20)
        elif kind is None and status != 0 and not err.strip() and not said:
            kind = "silent failure"
    return Outcome(kind, status, err)


def settle(group):
    """Waits until what the run started (a shell of "sys", which vek does
    not wait for) has ended too, so that what it did to the folder is
    there to be seen; a process still left after RUN_SECONDS is killed."""
    end = time.monotonic() + RUN_SECONDS
    while True:
        try:
            os.killpg(group, 0)
        except ProcessLookupError:
            return
        except PermissionError:
            return
        if time.monotonic() >= end:
            try:
                os.killpg(group, signal.SIGKILL)
            except OSError:
                pass
            end = time.monotonic() + RUN_SECONDS
        time.sleep(0.01)


def cputime(pid):
    """The processor seconds the process has used so far (None when it is
    gone or the system does not say)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def reap(p, seconds):
    """Waits for p until it has used seconds more of processor time (None:
    for ever), so that a loaded machine, which gives it less of the
    processor, decides nothing; one that waits on something else ends the
    wait after ten times that on the wall clock. Its peak resident size in
    bytes once it ended (its status in p.returncode), None while it runs."""
    start = cputime(p.pid) or 0.0
    end = None if seconds is None else time.monotonic() + 10 * seconds
    pause = 0.001
    while True:
        pid, status, usage = os.wait4(p.pid, 0 if end is None else os.WNOHANG)
        if pid == p.pid:
            p.returncode = os.waitstatus_to_exitcode(status)
            return usage.ru_maxrss * 1024
        if end is not None:
            used = cputime(p.pid)
            if (used is not None and used - start >= seconds) or time.monotonic() >= end:
                return None
        time.sleep(pause)
        pause = min(pause * 2, 0.05)


def fresh(folder, keepnames):
    for name in os.listdir(folder):
        if name in keepnames:
            continue
        path = os.path.join(folder, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path, ignore_errors=True)
        else:
            try:
                os.remove(path)
            except OSError:
                pass


class Place:
    """The private folder of a campaign, made ready for the reader's runs."""

    def __init__(self, reader, args):
        self.reader, self.bin = reader, args.bin
        self.folder = tempfile.mkdtemp(prefix="fuzz-" + reader["name"] + "-")
        reader["setup"](self.folder, args.bin)
        self.base = set(os.listdir(self.folder))
        # a fixed number of runs takes only inputs that need no sandbox, and
        # runs them as every machine can: without one
        self.sandboxed = not getattr(args, "runs", 0) and sandbox_works(self.folder)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder, "TMPDIR": self.folder,
                    "XDG_CONFIG_HOME": self.folder, "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0",
                    "UBSAN_OPTIONS": "print_stacktrace=1", "LC_ALL": "C", "VEK_MEMORY": VEK_MEMORY}

    def trial(self, data):
        """One run on data: its Outcome (kind None when nothing was found)."""
        reader, folder = self.reader, self.folder
        fresh(folder, self.base)
        target = os.path.join(folder, reader["file"])
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
        if reader.get("marker"):
            with open(os.path.join(folder, "KEEP"), "wb") as f:
                f.write(b"kept\n")
            with open(os.path.join(folder, "evil.in"), "wb") as f:
                f.write(b"remove KEEP\n")
        argv, stdin = reader["run"](self.bin, folder)
        if self.sandboxed:
            argv = wrap(folder, argv)
        r = runone(argv, stdin, folder, self.env)
        if reader.get("marker") and r.kind in (None, "interrupted"):
            problem = marked(folder)
            if problem:
                r.kind = "host reached"
                r.err += b"\n" + problem.encode()
        if not r.kind and reader.get("check"):
            # a reader's own test of a run that ended by itself
            problem = reader["check"](self.bin, folder, r.status)
            if problem:
                r.kind = "silent failure"
                r.err += b"\n" + problem.encode()
        return r

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def campaign(reader, args, rng, keepdir):
    place = Place(reader, args)
    try:
        samples = reader["samples"]() or [b""]
        counts = {"executions": 0, "crash": 0, "sanitizer report": 0, "hang": 0, "silent failure": 0,
                  "too much output": 0, "too much memory": 0, "host reached": 0, "skipped": 0, "interrupted": 0}
        end = time.monotonic() + args.seconds
        fixed = args.runs > 0
        paths = place.sandboxed
        digest = hashlib.sha1()
        first = True
        # the probes first, as they are (known harmless, so run in CI too);
        # a campaign in the sandbox mutates them as well
        probes = reader["probes"]() if reader.get("probes") else []
        if paths:
            samples = samples + probes
        runs = args.runs + len(probes)
        while (counts["executions"] < runs and counts["skipped"] < 50 * runs) if fixed \
                else time.monotonic() < end or probes:
            if probes:
                data = probes.pop(0)
            else:
                data = rng.choice(samples)
                if not first:
                    data = mutate(rng, data, samples, reader["tokens"])
                first = False
                if not reader["safe"](data, paths):
                    counts["skipped"] += 1
                    continue
            digest.update(hashlib.sha1(data).digest())
            r = place.trial(data)
            counts["executions"] += 1
            if r.kind == "interrupted":
                counts[r.kind] += 1
            elif r.kind:
                counts[r.kind] += 1
                n = counts[r.kind]
                if keepdir and n <= 20:
                    os.makedirs(keepdir, exist_ok=True)
                    stem = os.path.join(keepdir, "%s-%s-%d" % (reader["name"], r.kind.replace(" ", ""), n))
                    with open(stem + ".input", "wb") as f:
                        f.write(data)
                    with open(stem + ".err", "wb") as f:
                        f.write(b"status %d\n" % r.status + r.err)
        counts["inputs"] = digest.hexdigest()[:12]
        return counts, paths
    finally:
        place.close()


def minimize(reader, args, path):
    """Makes the input in path smaller while its run finds the same kind of
    thing: drops lines, then pieces of bytes, halving their size; writes
    path.min and prints its size and the messages of its run."""
    with open(path, "rb") as f:
        data = f.read()
    place = Place(reader, args)
    try:
        kind = place.trial(data).kind
        if not kind or kind == "interrupted":
            print("%s: nothing found on this input" % path)
            return 1
        for unit in ("lines", "bytes"):
            parts = data.split(b"\n") if unit == "lines" else [bytes([c]) for c in data]
            joint = b"\n" if unit == "lines" else b""
            size = max(1, len(parts) // 2)
            while size >= 1:
                i = 0
                while i < len(parts):
                    shorter = parts[:i] + parts[i + size:]
                    if reader["safe"](joint.join(shorter), place.sandboxed) and \
                            place.trial(joint.join(shorter)).kind == kind:
                        parts = shorter
                    else:
                        i += size
                size //= 2
            data = joint.join(parts)
        with open(path + ".min", "wb") as f:
            f.write(data)
        r = place.trial(data)
        print("%s.min: %d bytes, %s, status %d" % (path, len(data), r.kind, r.status))
        sys.stdout.write(r.err.decode(errors="replace")[:3000])
        return 0
    finally:
        place.close()


def main():
    ap = argparse.ArgumentParser(description="Mutation fuzzing of the readers")
    ap.add_argument("--bin", default=os.path.join(ROOT, "build-test", "bin"), help="folder of the programs")
    ap.add_argument("--seconds", type=float, default=600, help="time per reader")
    ap.add_argument("--runs", type=int, default=0,
                    help="a fixed number of inputs per reader instead of a time, the same on every machine")
    ap.add_argument("--readers", default="", help="comma-separated names (default: all)")
    ap.add_argument("--number", type=int, default=None, help="start of the random sequence (default: the clock)")
    ap.add_argument("--keep", default="", help="folder for the inputs that found something")
    ap.add_argument("--list", action="store_true", help="print the readers and stop")
    ap.add_argument("--minimize", default="", help="make this kept input of the one reader named smaller")
    args = ap.parse_args()
    args.bin = os.path.abspath(args.bin)
    if args.list:
        for r in READERS:
            print(r["name"])
        return 0
    wanted = [w for w in args.readers.split(",") if w]
    unknown = [w for w in wanted if w not in [r["name"] for r in READERS]]
    if unknown:
        print("fuzz.py: unknown reader " + ", ".join(unknown), file=sys.stderr)
        return 2
    if args.minimize:
        if len(wanted) != 1:
            print("fuzz.py: --minimize needs one reader (--readers name)", file=sys.stderr)
            return 2
        compiler.FEW = 1  # the samples are not used
        reader = [r for r in READERS if r["name"] == wanted[0]][0]
        return minimize(reader, args, args.minimize)
    short = args.runs > 0 or args.seconds < 10
    compiler.FEW = 4 if short else 0  # a short run starts from a few samples
    number = args.number if args.number is not None else int(time.time())
    if args.runs > 0:
        print("fuzz: random sequence %d, %d inputs per reader" % (number, args.runs))
    else:
        print("fuzz: random sequence %d, %g s per reader" % (number, args.seconds))
    found = False
    for reader in READERS:
        if wanted and reader["name"] not in wanted:
            continue
        if not os.access(os.path.join(args.bin, reader["program"]), os.X_OK):
            print("%s: skipped, no %s in %s" % (reader["name"], reader["program"], args.bin))
            continue
        rng = random.Random(number)
        counts, paths = campaign(reader, args, rng, args.keep)
        print("%s: %d executions, %d crashes, %d hangs, %d sanitizer reports, %d silent failures, "
              "%d too much output, %d too much memory, %d reached the host, %d skipped, %d ended by an interrupt%s, "
              "inputs %s"
              % (reader["name"], counts["executions"], counts["crash"], counts["hang"], counts["sanitizer report"],
                 counts["silent failure"], counts["too much output"], counts["too much memory"], counts["host reached"],
                 counts["skipped"], counts["interrupted"],
                 "" if paths else " (no paths)", counts["inputs"]))
        sys.stdout.flush()
        found = found or any(counts[k] for k in ("crash", "sanitizer report", "hang", "silent failure",
                                                 "too much output", "too much memory", "host reached"))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
