#!/usr/bin/env python3
"""Steps through whole C programs with gdb (host gcc -O0 -g) and with vek
(qvbuild +debug, and +debug -O) line by line, into every call, from main's
first line until main has returned, and compares at every stop the line,
the call stack (functions and every argument), the leaves of every
argument, local and global of the innermost frame (a global that a local
hides named with its file), and those of every argument and local of each
outer frame (move /u), that the names of the innermost function's blocks
that gdb does not see there (a block's variable outside it) are not shown,
and at each step into a function the line of its start; then, for a few
data of a generated program (--watch), where a data event (break) and a
data breakpoint (dbreak /T:W) on it stop against gdb's watchpoint.

  compare.py BIN [options] PROGRAM.c ...     programs of one file each
  compare.py BIN [options] --generated N ... generated programs (gen.py N,
                                             of one to three files)
  compare.py BIN [options] --csmith N ...    programs of csmith -s N, from
                                             func_1's first line, --stops
                                             stops of gdb (default 300);
                                             with --float, programs that
                                             compute in float and double too

Options: --builds plain,opt (default both), --keep DIR (keep each program's
files and traces there), --json FILE (the counts and differences, for
run.sh), --verbose (every difference, not only the first of each kind),
--known FILE (differences known for now: lines "build, kind, N": up to
N of that kind do not fail the run, but fewer than N do, as the list is
then to be lowered), --no-outer (no values of outer
frames but their arguments in the stack), --watch N (data of each
generated program watched, 2 by default; 0: none).
Status 0 when no difference was found (or only known ones), 1 otherwise,
2 when a program did not build or a debugger failed, 77 when gdb, cc,
python3's parts or (for --csmith) csmith and its headers are missing.
"""
import argparse
import collections
import difflib
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# Where the two debuggers differ by a rule of vek's step engine rather than
# by a fault, named here once: the stops a rule explains are counted apart
# and not compared. A step into a function ends at the function's start
# record (the line of its '{', before the prologue), gdb's at the first line
# of the body; a step ends at the next statement start, so vek stops on
# each statement of a line and, after a return, on the rest of the calling
# line only where another statement begins there, while gdb's step stops
# once per line and always on the rest of the calling line.
RULES = {
    "entry": "a step into a function stops at its start (its '{' line) before the prologue; "
             "gdb stops at the body's first line: vek's stop at a function's start is not compared",
    "return": "a step out of a function ends at the caller's next statement, which may lie on the calling "
              "line; gdb's step stops on the rest of the calling line: a stop back on the calling line is not "
              "compared",
    "continuation": "gdb's step stops on the later lines of a statement written over several lines, vek's "
                    "at its start: such a stop of gdb is one on the statement's first line, and one right after a "
                    "stop on that statement in its frame is not compared",
    "no code": "gcc gives no code to a statement it folds away (an if whose test it folds to a constant, the "
               "declaration of a local const array with a constant initializer, which it gives static storage): "
               "vek's stop on a statement without a line in gcc's line table is not compared",
    "no code vek": "our compiler gives no code to a statement whose effect it can see is none (the declaration "
                   "of a const local with a constant initializer, whose value it puts where the local is read; "
                   "x |= 0): gdb's stop on a line without an instruction in vek's listing is not compared",
    "label nop": "gcc gives a label a nop on its statement's line, which a goto jumps past: where the statement "
                 "has no other code there (an if whose test gcc folds), its line is compared on neither side",
    "brace": "gcc gives the line of a block's '{' the jump at the end of an if's then block, where gdb stops: "
             "gdb's stop on a line that holds a '{' alone is not compared",
    "return jump": "gcc may give the jump of a return to its function's end the line of another return of the "
                   "function, where gdb stops: gdb's stop in a call right after a stop there on a return "
                   "statement, on another line than the function's closing '}', is not compared",
    "call order": "C leaves open the order of the calls of one expression; where the two compilers make them in "
                  "other orders, a call sees what the calls made before it left: a global that a call does not "
                  "change is compared, at its stops, with the value the calls vek made before it left in gdb's trace, "
                  "and so is what a pointer of any frame points to there",
    "wide write": "the target writes a double in two word stores one right after the other, and vek's data "
                  "breakpoint stops after each store, gdb's watch of the host's single store once: vek's stop right "
                  "after the store made at its stop before, on that stop's line, is not compared",
    "statement": "a step ends at the next statement, gdb's at the next line: of the stops of vek "
                 "one after the other on one line of one frame, only the first is compared; more of them "
                 "than the line holds statements are a difference (repeated line stop)",
}

# What a line holds, for telling missing and extra stops apart: the first
# pattern that matches its text.
SHAPES = [
    ("closing brace", r"^}$"),
    ("else if", r"^} else if\b"),
    ("if", r"^if\b"),
    ("for", r"^for\b"),
    ("while", r"^(} )?while\b"),
    ("switch", r"^switch\b"),
    ("goto", r"^goto\b"),
    ("break or continue", r"^(break|continue);"),
    ("return", r"^return\b"),
    ("declaration", r"^(static |unsigned |signed |char |short |int |long |struct \w+ )+\**\w+(\[\d*\])? ="),
    ("statement", r"."),
]


# The start of a declaration as the generators write it.
DECLARATION = r"^\s*(static |unsigned |signed |char |short |int |long |struct \w+ )"


def statements(text):
    """How many stops of a step one after the other a line allows: one per
    statement it holds (each ';' outside parentheses ends one, and so does
    each initialized declarator before a ',', each if, while and switch has
    its test, a for header its initialization, test and step, and a
    function written on the line its closing brace); a loop with its body
    on the line, any number."""
    text = re.sub(r"/\*.*?\*/|//.*$", "", text)
    n, depth = 0, 0
    declaration = re.match(DECLARATION, text)
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif depth == 0 and (ch == ";" or (ch == "," and declaration)):
            n += 1
    fors, tests = len(re.findall(r"\bfor\s*\(", text)), len(re.findall(r"\b(if|while|switch)\s*\(", text))
    if n and (fors or re.search(r"\bwhile\s*\(", text)):
        return sys.maxsize  # a body on the line of its loop: its statements again on each pass
    braces = 1 if re.match(r"^\w[^=;]*\)\s*\{.*\}\s*$", text) else 0
    return max(1, n + tests + 3 * fors + braces)


def continued(text):
    """line -> the first line of the statement whose later line it is (a
    statement, a declaration with its initializer or a function's
    declarator written over several lines): gcc gives the parts of such a
    statement their own lines, where gdb's step stops, and vek stops at the
    statement's start. Comments, strings and preprocessor lines are
    passed by; the test of an if, for, while or switch and a label end a
    statement's head, as a ';' or a brace of a block does."""
    out, depth, start, head, tokens = {}, 0, None, None, []
    incomment = False
    for number, line in enumerate(text, 1):
        if not incomment and line.lstrip().startswith("#"):
            continue
        i, first = 0, True
        while i < len(line):
            ch = line[i]
            if incomment:
                if line.startswith("*/", i):
                    incomment, i = False, i + 1
                i += 1
                continue
            if line.startswith("/*", i):
                incomment, i = True, i + 2
                continue
            if line.startswith("//", i):
                break
            if ch.isspace():
                i += 1
                continue
            if first:
                first = False
                # (the brace of a function's body after its declarator's
                # lines begins the body: a statement there is the body's)
                if start is not None and not (ch == "{" and tokens[-1:] == [")"] and depth == 0):
                    out[number] = start
            if ch in "\"'":
                j = i + 1
                while j < len(line) and line[j] != ch:
                    j += 2 if line[j] == "\\" else 1
                i = j + 1
                tokens.append("x")
                if start is None:
                    start = number
                continue
            m = re.match(r"\w+", line[i:])
            word = m.group(0) if m else ch
            i += len(word)
            if start is None and word not in ("{", "}", ";"):
                start, tokens = number, []
            if word in ("else", "do") and depth == 0:
                start = None
                continue
            tokens.append(word)
            if word in ("if", "for", "while", "switch") and depth == 0 and head is None:
                head = True
            elif word in "([":
                depth += 1
            elif word in ")]":
                depth -= 1
                if depth == 0 and head:
                    start, head = None, None  # the test ends the head
            elif word == "{":
                if start is not None and tokens[-2:-1] != [")"] and not re.match(r"^(struct|union|enum)$|^\w+$",
                                                                            " ".join(tokens[-3:-1])):
                    depth += 1  # an initializer's brace
                else:
                    start, head = None, None
            elif word == "}":
                if depth > 0:
                    depth -= 1
                else:
                    start, head = None, None
            elif word == ";" and depth == 0:
                start, head = None, None
            elif word == ":" and depth == 0 and (len(tokens) == 2 or tokens[0] in ("case", "default")):
                start, head = None, None  # a label
    return out


def shape(text):
    text = text.strip()
    for name, pattern in SHAPES:
        if re.match(pattern, text):
            return name
    return "empty line"


# The kinds of difference, in the order they are reported; a missing or
# extra stop is told by the shape of its line as well ("missing line stop:
# if").
KINDS = [
    "missing line stop",            # gdb stops on a line where vek does not
    "extra line stop",              # vek stops on a line where gdb does not
    "repeated line stop",           # vek stops again on its line, more often than the line has statements
    "wrong line",                   # vek stops where gdb does, but names another line
    "stop at no line",              # vek stops at an address whose line cannot be told
    "stop the listing omits",       # vek stops at an address print /a lists under no line
    "function start line",          # a step into a function stops at its start on a line before the
                                    # definition's first or after gdb's first stop in the body
    "call stack functions",         # the chain of functions differs
    "outer frame argument",         # an argument in the call stack of an outer frame
    "innermost frame argument",     # an argument in the call stack's first line
    "argument value",               # x of an argument of the innermost frame
    "local value",                  # x of a local of the innermost frame
    "static local value",
    "global value",
    "name seen outside its scope",  # vek shows a name where gdb says "No symbol" (a block's variable outside it)
    "outer frame argument value",   # x of an argument after move /u
    "outer frame local value",
    "outer frame static local value",
    "can't be accessed",            # vek: "variable can't be accessed"
    "not shown",                    # any other error of vek's x
    "data event stops",             # break on a datum stops elsewhere than gdb's watch (or with other values)
    "data breakpoint stops",        # dbreak /T:W stops elsewhere than each write gdb steps through
]

BUILDS = {"plain": ["+debug"], "opt": ["+debug", "-O"]}


def run(cmd, cwd=None, env=None, timeout=600):
    return subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=timeout)


# ---- gdb

# gdb's trace of a program ends after this many stops; a program that runs
# longer is compared up to the last stop both debuggers made.
GDB_STOPS = 20000


def gdbstops(exe, work, files, start, stops):
    """gdb's stops from start's first line, each leaf that two runs with
    different stack fills disagree on marked as never written (None)."""
    out = os.path.join(work, "gdb.json")
    env = dict(os.environ, DEBUGPROG_OUT=out, DEBUGPROG_FILLS="90,165", DEBUGPROG_STEPS=str(stops),
               DEBUGPROG_START=start, DEBUGPROG_FILES=json.dumps(files))
    # (a program whose lines run long loops takes gdb, stepping each
    # instruction of them, some minutes)
    r = run(["gdb", "-batch", "-nx", "-x", os.path.join(HERE, "gdbtrace.py"), exe], cwd=work, env=env, timeout=2400)
    if not os.path.exists(out):
        raise RuntimeError("gdb wrote no trace:\n" + r.stdout[-3000:])
    with open(out) as f:
        a, b = json.load(f)
    if [(s["line"], len(s["stack"])) for s in a] != [(s["line"], len(s["stack"])) for s in b]:
        raise RuntimeError("gdb's two runs stop at different lines")
    for sa, sb in zip(a, b):
        pairs = list(zip(sa["locals"], sb["locals"]))
        for fa, fb in zip(sa["outer"], sb["outer"]):
            pairs += zip(fa["locals"], fb["locals"])
        for va, vb in pairs:
            va["leaves"] = [[p, x if x == y else None] for (p, x), (_, y) in zip(va["leaves"], vb["leaves"])]
        sa["globals"] = [[p, x if x == y else None] for (p, x), (_, y) in zip(sa["globals"], sb["globals"])]
    return a


def linetable(exe):
    """exe's line table: (file, line, address) in its order, line None at
    the end of a sequence."""
    r = run(["readelf", "--debug-dump=decodedline", exe])
    if r.returncode != 0:
        raise RuntimeError("readelf failed:\n" + r.stdout[-3000:])
    out = []
    for line in r.stdout.split("\n"):
        f = line.split()
        if len(f) >= 3 and re.match(r"^0x[0-9a-f]+$", f[2]) and (f[1].isdigit() or f[1] == "-"):
            out.append((f[0], int(f[1]) if f[1].isdigit() else None, int(f[2], 16)))
    return out


def labelnops(exe, table, file, text):
    """The lines of file with a label whose only code in exe is one nop:
    gcc gives a label a nop on the statement's line, which a goto jumps
    past, where the statement has no code of its own (an if whose test it
    folds): gdb stops on the line where the code before falls into it, not
    where a goto reaches it."""
    ranges = {}
    for (f, line, address), (_, _, end) in zip(table, table[1:]):
        if f == file and line is not None:
            ranges.setdefault(line, []).append((address, end))
    candidates = {n for n, rs in ranges.items() if all(end - a == 1 for a, end in rs) and n <= len(text) and
                  re.match(r"^\s*\w+\s*:(?!:)", text[n - 1]) and not re.match(r"^\s*default\s*:", text[n - 1])}
    if not candidates:
        return set()
    r = run(["objdump", "-d", "--no-show-raw-insn", exe])
    nops = {int(m.group(1), 16) for m in re.finditer(r"^\s*([0-9a-f]+):\s+nop\s*$", r.stdout, re.M)}
    return {n for n in candidates if all(a in nops for a, _ in ranges[n])}


def returnjumps(stops, text):
    """The stops that follow a stop on a return statement in one call
    (same function and depth, no call begun) on another line than the
    function's closing '}': after a return only the call's end runs, and
    gcc may give its jump there the line of another return (a for's
    block's return, 41324)."""
    out = []
    for before, s in zip(stops, stops[1:]):
        if not s["begins"] and len(s["stack"]) == len(before["stack"]) and \
                s["stack"][0]["function"] == before["stack"][0]["function"] and s["line"] != before["line"] and \
                re.match(r"\s*return\b", text(before)) and text(s).strip() != "}":
            out.append(s)
    return out


def foldedlines(table, file, text):
    """The first lines of file's statements (a ';' or the test of an if,
    while, for or switch, and no declaration without initializer) none of
    whose lines is in exe's line table (table): statements gcc folded
    away."""
    code = {line for f, line, _ in table if f == file and line is not None}
    later = continued(text)
    parts = {}  # a statement's first line -> its later lines
    for number, first in later.items():
        parts.setdefault(first, []).append(number)
    out = set()
    for number, line in enumerate(text, 1):
        lines = [number] + parts.get(number, [])
        line = " ".join(re.sub(r"/\*.*?\*/|//.*$", "", text[n - 1]).strip() for n in lines)
        if number in later or any(n in code for n in lines) or \
                not re.search(r";|\b(if|while|for|switch)\s*\(", line) or line.startswith("#") or \
                (re.match(UNINITIALIZED, line) and not re.match(r"(return|goto)\b", line)):
            continue
        out.add(number)
    return out


# A declaration without initializer: words, then names with their bounds.
UNINITIALIZED = r"^(\w+\s+)+\**\s*\w+(\s*\[[^]]*\])*(\s*,\s*\**\s*\w+(\s*\[[^]]*\])*)*\s*;$"


# ---- vek

def cputime(pid):
    """The processor seconds the process has used so far (None when it is
    gone or the system does not say)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


class Vek:
    def __init__(self, binary, obj, cwd, seconds=300):
        self.p = subprocess.Popen([binary, "-c", obj], cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.n = 0
        # for one batch of commands: a step that never ends ends vek once it
        # has used that much processor time (a loaded machine, which gives
        # vek less of it, decides nothing), or ten times that of the wall
        # clock while it waits on something else
        self.seconds = seconds
        # one watchdog for the whole session (a timer for each batch costs
        # more than the batch)
        self.deadline, self.closed, self.killed = None, False, False
        self.last = collections.deque(maxlen=30)  # what vek printed last, for a session that ends early
        threading.Thread(target=self.watch, daemon=True).start()

    def start(self):
        """The watchdog's limits from now: (wall clock, processor time)."""
        self.deadline = (time.monotonic() + 10 * self.seconds, (cputime(self.p.pid) or 0.0) + self.seconds)

    def watch(self):
        while not self.closed:
            time.sleep(1)
            deadline = self.deadline
            if deadline is None:
                continue
            used = cputime(self.p.pid)
            if time.monotonic() > deadline[0] or (used is not None and used > deadline[1]):
                self.killed = True
                self.p.kill()
                return

    def ended(self, command):
        """The error of a session that ended before it answered command:
        why, and the lines vek printed last (those it printed after the
        last answer read, then)."""
        try:
            status = self.p.wait(timeout=60)
            self.last.extend(self.p.stdout.read().split("\n"))
        except subprocess.TimeoutExpired:
            status = None
        except (OSError, ValueError):
            pass
        why = ("killed by the watchdog after %d s of processor time without an answer" % self.seconds
               if self.killed else
               "still running" if status is None else
               "killed by signal %d" % -status if status < 0 else "exit status %d" % status)
        last = "\n".join(line for line in self.last if line and not re.match(r"@@\d+\.\d+$", line))
        return RuntimeError("vek's session ended at %s (%s); what it printed last:\n%s" % (command, why, last[-2000:]))

    def ask(self, commands):
        """The output of the commands, each command's apart."""
        self.n += 1
        text = "".join('%s\nmess "@@%d.%d\\n"\n' % (c, self.n, i) for i, c in enumerate(commands))
        self.start()
        # written while the answers are read: a batch larger than the pipe
        # would otherwise fill it while vek fills the other one
        writer = threading.Thread(target=self.write, args=(text,), daemon=True)
        writer.start()
        try:
            outs, cur = [], []
            while len(outs) < len(commands):
                line = self.p.stdout.readline()
                if not line:
                    raise self.ended(commands[len(outs)])
                if line.startswith("@@%d." % self.n):
                    outs.append(cur)
                    cur = []
                else:
                    cur.append(line.rstrip("\n"))
                    self.last.append(cur[-1])
            writer.join()
            return outs
        finally:
            self.deadline = None

    def write(self, text):
        try:
            self.p.stdin.write(text)
            self.p.stdin.flush()
        except (OSError, ValueError):
            pass  # vek has ended: the reader finds the end of its output

    def close(self):
        self.closed = True
        try:
            self.p.stdin.write("quit\n")
            self.p.stdin.close()
        except OSError:
            pass
        try:
            self.p.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.p.kill()
            self.p.wait()


def listing(vek, files):
    """address -> line of every instruction print /a lists (the first line
    it is listed under); the addresses of the functions' labels and of the
    functions funcs /v lists (a static function has no label); address ->
    the next line listed at an address listed under two (the first
    statement of a function without a prologue, at its start); the
    (file, line) pairs that list an instruction."""
    lines, starts, later, coded = {}, set(), {}, set()
    (out,) = vek.ask(["funcs /v"])
    for text in out:
        m = re.search(r"\) at 0x([0-9a-f]+)\s*$", text)
        if m:
            starts.add(int(m.group(1), 16))
    for f in files:
        (out,) = vek.ask(["print /a %s:1:99999" % f])
        line = None
        for text in out:
            m = re.match(r"^(\d+)  ", text)
            if m:
                line = int(m.group(1))
                continue
            m = re.match(r"^    0x([0-9a-f]+) +(\S.*)$", text)
            if m and line is not None:
                address = int(m.group(1), 16)
                if re.match(r"^_\w+:$", m.group(2).strip()):
                    starts.add(address)
                if address in lines and lines[address] != (f, line):
                    later.setdefault(address, (f, line))
                lines.setdefault(address, (f, line))
                coded.add((f, line))
    return lines, starts, later, coded


def splitargs(text):
    out, depth, cur = [], 0, ""
    for ch in text:
        if ch in "{([":
            depth += 1
        elif ch in "})]":
            depth -= 1
        if ch == "," and depth == 0:
            out.append(cur)
            cur = ""
        else:
            cur += ch
    if cur:
        out.append(cur)
    return out


def vekframes(lines):
    frames = []
    for text in lines:
        m = re.match(r"^(\w+)\((.*)\)\s*$", text.strip())
        if not m:
            continue
        args = []
        for a in splitargs(m.group(2)):
            if "=" in a:
                name, value = a.split("=", 1)
                args.append((name.strip(), value.strip()))
        frames.append({"function": m.group(1), "args": args})
    return frames


def pcof(out):
    """The pc of mess "%x\\n" $pc's answer."""
    return int(out[-1].strip(), 16) if out and re.match(r"^\s*0x[0-9a-f]+$", out[-1]) else None


def askvalues(vek, paths):
    """path -> ("value", text) or ("error", message) of x path."""
    values = {}
    for p, out in zip(paths, vek.ask(["x " + p for p in paths])):
        text = " ".join(out).strip()
        m = re.match(r"^.*? = (.*)$", text)
        values[p] = ("value", m.group(1).strip()) if m and "Error" not in text else ("error", text)
    return values


def vekstops(binary, obj, cwd, files, leavesof, localsof, limit, outer=True, start="main"):
    """vek's stops: position, stack and the values of the leaves that gdb
    shows in that function (leavesof(function) -> paths); and the (file,
    line) pairs that have code in vek's listing."""
    vek = Vek(binary, obj, cwd)
    try:
        lines, starts, later, coded = listing(vek, files)
        _, _, pc, stack = vek.ask(["break %s()" % start, "go", 'mess "%x\\n" $pc', "stack"])
        vek.ask(["delete *"])
        before = (pcof(pc), len(vekframes(stack)))
        stops, ended = [], False
        while len(stops) < limit and not ended:
            step, pc, stack = vek.ask(["step", 'mess "%x\\n" $pc', "stack"])
            if any("program ended" in t for t in step + pc + stack):
                break
            frames = vekframes(stack)
            if not frames:
                break
            address = pcof(pc)
            where = lines.get(address)
            entry = address in starts
            if entry and before == (address, len(frames)):
                # the step from a function's start to its first statement,
                # at the same address in a function without a prologue
                entry, where = False, later.get(address, where)
            before = (address, len(frames))
            # a stop at an address the listing puts under no line has none
            unlisted = where is None and address is not None
            stop = {"pc": address, "file": where[0] if where else None, "line": where[1] if where else None,
                    "entry": entry, "unlisted": unlisted, "stack": frames, "values": {}}
            if stops and not stop["entry"] and stop["line"] is not None and stops[-1]["line"] == stop["line"] \
                    and len(stops[-1]["stack"]) == len(frames) and not stops[-1]["entry"]:
                stop["same line"] = True
                stops.append(stop)
                continue
            if not stop["entry"]:
                stop["values"] = askvalues(vek, leavesof(frames[0]["function"]))
                # each outer frame, selected with move /u
                stop["outer"] = [{}]
                for f in frames[1:] if outer else []:
                    vek.ask(["move /u"])
                    stop["outer"].append(askvalues(vek, localsof(f["function"])))
                if len(frames) > 1:
                    vek.ask(["move /b"])
            stops.append(stop)
        return stops, coded
    finally:
        vek.close()


# ---- the comparison

def isnull(v):
    return v in ("NULL", "0x0", "0", "0x00000000")


def floattext(d):
    """How x shows a floating value (a float as the double it converts
    to): printed with ten fraction digits in exponent form, the last of
    them dropped and then trailing zeros (one fraction digit stays); an
    exponent of -1 to -4 written out as 0.0..., 0 to 6 as a whole part and
    a fraction, any other kept after the mantissa."""
    if math.isnan(d):
        return "-nan" if math.copysign(1.0, d) < 0 else "nan"
    if math.isinf(d):
        return "-inf" if d < 0 else "inf"
    text = "%.10e" % d
    sign = "-" if text[0] == "-" else ""
    mantissa, exponent = text[len(sign):].split("e")
    mantissa = mantissa[:-1]
    while len(mantissa) > 3 and mantissa[-1] == "0":
        mantissa = mantissa[:-1]
    digits, e = mantissa[0] + mantissa[2:], int(exponent)
    if -4 <= e <= -1:
        out = "0." + "0" * (-e - 1) + digits
        return sign + (out[:-1] if out[-1] == "0" else out)
    if 0 <= e <= 6:
        whole = digits[:e + 1].ljust(e + 1, "0")
        return sign + whole + "." + (digits[e + 1:] or "0")
    return sign + mantissa + "e" + exponent


def samefloat(gdbvalue, vekvalue):
    """Whether vek shows gdb's floating value (its exact value as a double,
    the text of Python's repr): vek's text must read as a number and be
    the text x shows for that value (the same float or double after
    rounding to the digits vek shows; -0.0 is not 0.0). A NaN is any NaN,
    whatever its sign and payload: the host's arithmetic and the target's
    make other ones for the same operation."""
    try:
        got = float(vekvalue)
    except ValueError:
        return False
    want = float(gdbvalue)
    if math.isnan(want) or math.isnan(got):
        return math.isnan(want) and math.isnan(got)
    return vekvalue == floattext(want)


def same(gdbvalue, vekvalue):
    if gdbvalue.startswith("flt:"):
        return samefloat(gdbvalue[4:], vekvalue)
    if gdbvalue.startswith("fn:"):
        # a pointer to a function: vek names the function it points to
        return re.match(r"^(0x[0-9a-fA-F]+ )?\(%s\)$" % re.escape(gdbvalue[3:]), vekvalue) is not None
    if gdbvalue == "null" or gdbvalue.startswith("ptr:"):
        # a pointer to data: null or not (the hosts' addresses differ)
        if not re.match(r"^(0x[0-9a-fA-F]+|NULL)$", vekvalue):
            return False
        return isnull(vekvalue) == (gdbvalue == "null")
    return gdbvalue == vekvalue


class Report:
    def __init__(self):
        self.counts = {}        # build -> {programs, gdb stops, vek stops, compared stops, values, rules}
        self.diffs = {}         # (build, kind) -> count
        self.examples = {}      # (build, kind) -> [example, ...]
        self.failed = []

    def add(self, build, kind, example, verbose):
        self.diffs[(build, kind)] = self.diffs.get((build, kind), 0) + 1
        ex = self.examples.setdefault((build, kind), [])
        if len(ex) < (1000 if verbose else 1):
            ex.append(example)

    def count(self, build, what, n=1):
        c = self.counts.setdefault(build, {})
        c[what] = c.get(what, 0) + n

    def countvalue(self, build, want):
        """One value compared, gdb's want (None: never written); floating
        ones are also counted apart."""
        self.count(build, "values")
        if want is not None and want.startswith("flt:"):
            self.count(build, "floating values")


def backoncallingline(stops, entry):
    """Marks the stops back from a call on the line that made it; a stop
    that begins a call (entry(stop)) is none, also where the call before
    it, of the same line, made a deeper one (m = pf(..) + pf(..) of a
    function written on one line that calls another)."""
    last, depth = {}, 0
    for s in stops:
        d = len(s["stack"])
        if d < depth and last.get(d) == s["line"] and not entry(s):
            s["midline"] = True
        last[d], depth = s["line"], d


def numbercalls(stops, entry):
    """Gives each stop the number of the call its innermost frame belongs
    to (calls numbered in the order they were made), so that stops are
    aligned within one call only; entry(stop) tells a stop that begins a
    call, None where only a deeper stack tells it."""
    calls, made = [], 0
    for s in stops:
        depth = len(s["stack"])
        new = entry(s)
        if new is None:
            new = depth > len(calls)
        del calls[depth - 1 if new else depth:]
        while len(calls) < depth:
            made += 1
            calls.append(made)
        s["call"] = calls[-1] if calls else 0


def inorder(g, v, cut=False):
    """gdb's stops and vek's, vek's with the calls that one stop of a frame
    makes one after the other (operands or arguments of one expression) in
    gdb's order of them, told by function and arguments, and the calls of
    both traces numbered again in the order they then begin: C leaves the
    order of such calls open (gcc makes f(a() != b()) call b first, our
    compiler a). Where the traces were cut at their bound (cut) and vek's
    ends inside such a call, gdb's calls of that stop that vek had not
    made yet are left out of gdb's stops: vek makes them after the one it
    never returned from."""
    last = v[-1] if v else None
    beyond = set()
    def argkey(stop):
        frame, out = stop["stack"][0], []
        for _, value in frame["args"]:
            if isinstance(value, list):  # gdb's leaves
                value = value[0][1] if len(value) == 1 else None
            out.append(int(value) if isinstance(value, str) and re.match(r"^-?\d+$", value) else None)
        return frame["function"], tuple(out)

    def calls(run, d):
        """The calls of a run of stops deeper than d, each with the stops of
        its callees."""
        groups = []
        for s in run:
            if not groups or (len(s["stack"]) == d + 1 and s["call"] != groups[-1][0]["call"]):
                groups.append([])
            groups[-1].append(s)
        return groups

    def runs(group, d):
        """The runs of stops deeper than d in a call at depth d, each by
        the line of the call's stop before it and how often that line was
        stopped on before."""
        out, after, seen, place, cur = {}, {}, {}, ("", 0), None
        for s in group:
            if len(s["stack"]) <= d:
                if cur is not None:
                    after[place] = s
                seen[s["line"]] = seen.get(s["line"], 0) + 1
                place, cur = (s["line"], seen[s["line"]]), None
            else:
                if cur is None:
                    cur = out.setdefault(place, [])
                cur.append(s)
        return out, after

    def within(ggroup, vgroup, d):
        gruns, gafter = runs(ggroup, d)
        out, seen, place = [], {}, ("", 0)
        i = 0
        while i < len(vgroup):
            if len(vgroup[i]["stack"]) <= d:
                out.append(vgroup[i])
                seen[vgroup[i]["line"]] = seen.get(vgroup[i]["line"], 0) + 1
                place = (vgroup[i]["line"], seen[vgroup[i]["line"]])
                i += 1
                continue
            j = i
            while j < len(vgroup) and len(vgroup[j]["stack"]) > d:
                j += 1
            out += match(gruns.get(place, []), vgroup[i:j], d, gafter.get(place))
            i = j
        return out

    def match(grun, vrun, d, after=None):
        """vek's calls of a run in the order of gdb's, after the stop of
        gdb after the run (None where the trace ends in it)."""
        gcalls, vcalls, out = calls(grun, d), calls(vrun, d), []
        made = {id(vc[0]): k for k, vc in enumerate(vcalls)}
        pairs = []
        for gc in gcalls:
            for test in (lambda vc: argkey(vc[0]) == argkey(gc[0]),
                         lambda vc: argkey(vc[0])[0] == argkey(gc[0])[0]):
                found = next((vc for vc in vcalls if len(vc[0]["stack"]) == d + 1 and test(vc)), None)
                if found:
                    vcalls.remove(found)
                    pairs.append((gc, found))
                    out += within(gc, found, d + 1)
                    break
            else:
                if cut and any(s is last for s in vrun):
                    beyond.update(id(s) for s in gc)
        reordered(gcalls, pairs, made, after)
        for vc in vcalls:
            out += vc
        return out

    def reordered(gcalls, pairs, made, after):
        """Where vek made the calls of a run in another order than gdb, a
        global that a call does not change is expected at vek's stops of
        it (their "expect") as the calls vek made before it left it in
        gdb's trace: its value after the last of them that changes it, or
        before the run where none does."""
        index = {id(gc[0]): i for i, gc in enumerate(gcalls)}
        order = {index[id(gc[0])]: made[id(vc[0])] for gc, vc in pairs}
        if sorted(order, key=order.get) == sorted(order):
            return
        # per gdb call, the globals it changes (by its own stops and the next
        # call's first), and for the last call those that differ at the stop
        # after the run from its last stop: the call's or the statement's
        # own store after the calls may have changed them (unknown; all of
        # them where the trace ends in the run)
        changes, unknown = [], []
        for i, gc in enumerate(gcalls):
            end = gcalls[i + 1][0] if i + 1 < len(gcalls) else None
            first, changed = dict(gc[0].get("globals", [])), set()
            for s in gc[1:] + ([end] if end else []):
                changed.update(p for p, x in s.get("globals", []) if x != first.get(p))
            changes.append(changed)
            if end:
                unknown.append(set())
            elif after is None:
                unknown.append(None)
            else:
                was = dict(gc[-1].get("globals", []))
                unknown.append({p for p, x in after.get("globals", []) if x != was.get(p)})

        def left(i, p):  # the value of p gdb's call i left
            end = gcalls[i + 1][0] if i + 1 < len(gcalls) else gcalls[i][-1]
            return dict(end["globals"]).get(p)

        for gc, vc in pairs:
            i = index[id(gc[0])]
            if unknown[i] is None:
                continue
            expect = {}
            for p, x in gc[0].get("globals", []):
                writers = [j for j in range(len(gcalls)) if j != i and
                           (p in changes[j] or unknown[j] is None or p in unknown[j])]
                if x is None or p in changes[i] or p in unknown[i] or any(j not in order for j in writers):
                    continue
                crossed = [j for j in writers if (order[j] < order[i]) != (j < i)]
                before = [j for j in writers if order[j] < order[i]]
                latest = max(before, key=order.get) if before else None
                doubtful = crossed + ([latest] if latest is not None else [])
                if not crossed or any(unknown[j] is None or p in unknown[j] for j in doubtful):
                    continue
                want = left(latest, p) if before else dict(gcalls[0][0]["globals"]).get(p)
                if want is not None and want != x:
                    expect[p] = want
            for s in vc:
                s.setdefault("expect", {}).update(expect)

    # the depth of the function the traces begin in (main's frame lies below
    # func_1's in a csmith program, and both traces may run on back into it)
    d = len(g[0]["stack"]) - 1 if g else 0
    v = match(g, v, d)
    g = [s for s in g if id(s) not in beyond]
    for stops in (g, v):
        numbers = {}
        for s in stops:
            s["call"] = numbers.setdefault(s["call"], len(numbers) + 1)
    return g, v


def key(s):
    return (s["call"], s["stack"][0]["function"], s["file"], s["line"])


def blockspans(text):
    """(line of '{', line of its '}') of every pair of braces of a file's
    text, comments, strings and preprocessor lines passed by."""
    spans, opened, incomment = [], [], False
    for number, line in enumerate(text, 1):
        if not incomment and line.lstrip().startswith("#"):
            continue
        i = 0
        while i < len(line):
            if incomment:
                if line.startswith("*/", i):
                    incomment, i = False, i + 1
            elif line.startswith("/*", i):
                incomment, i = True, i + 1
            elif line.startswith("//", i):
                break
            elif line[i] in "\"'":
                j = i + 1
                while j < len(line) and line[j] != line[i]:
                    j += 2 if line[j] == "\\" else 1
                i = j
            elif line[i] == "{":
                opened.append(number)
            elif line[i] == "}" and opened:
                spans.append((opened.pop(), number))
            i += 1
    return spans


def blockof(spans, line):
    """The lines (from its '{' to its '}') of the innermost block a
    declaration on line lies in; None where it lies in none."""
    inside = [(a, b) for a, b in spans if a < line <= b]
    return min(inside, key=lambda s: s[1] - s[0]) if inside else None


def framechecks(variables, line, outer, expect):
    """(kind, path, gdb's value) of the leaves of a frame's variables at a
    line: a local only once its declaration has run, and only within its
    block where gdb sees it beyond (within); what a pointer points to at a
    global's leaf as the rule "call order" expects that global (expect),
    with the number of such leaves."""
    checks, expected = [], 0
    for var in variables:
        if not var["arg"] and not var["static"] and line <= var["line"]:
            continue
        if var.get("within") and not var["within"][0] < line <= var["within"][1]:
            continue
        kind = "argument value" if var["arg"] else "static local value" if var["static"] else "local value"
        at = {p: expect[g] for p, g in var.get("aliases", {}).items() if g in expect}
        expected += sum(1 for p, _ in var["leaves"] if p in at)
        checks += [(outer + kind, p, at.get(p, x)) for p, x in var["leaves"]]
    return checks, expected


def globalpath(stop, path, asked=()):
    """What vek is asked for a leaf of a global: the global named with its
    file where a variable of the innermost frame hides it, or where vek was
    asked for it so at that stop (gcc's scope of a block may end before
    the code of its last line, a return, where our compiler's and C's
    still holds its local)."""
    m = re.match(r"(\**)(\w+)(.*)$", path)
    if m:
        named = "%s%s:%s%s" % (m.group(1), stop["file"], m.group(2), m.group(3))
        if named in asked or any(var["name"] == m.group(2) for var in stop["locals"]):
            return named
    return path


def comparestop(report, build, name, g, v, verbose):
    where = "%s %s:%s in %s" % (name, g["file"], g["line"], g["stack"][0]["function"])
    # the call stack
    gf = [f["function"] for f in g["stack"]]
    vf = [f["function"] for f in v["stack"]]
    if gf != vf:
        report.add(build, "call stack functions", "%s: gdb %s, vek %s" % (where, " < ".join(gf), " < ".join(vf)),
                   verbose)
    else:
        for depth, (a, b) in enumerate(zip(g["stack"], v["stack"])):
            vargs = dict(b["args"])
            for name_, leaves in a["args"]:
                if len(leaves) != 1 or leaves[0][0] != name_:
                    continue  # a structure by value (of one member too): its members are compared as values
                report.countvalue(build, leaves[0][1])
                got = vargs.get(name_, "(not shown)")
                if leaves[0][1] is not None and not same(leaves[0][1], got):
                    kind = "innermost frame argument" if depth == 0 else "outer frame argument"
                    report.add(build, kind, "%s: frame %d %s(%s=...): gdb %s, vek %s" %
                               (where, depth, a["function"], name_, leaves[0][1], got), verbose)
    # the values of the innermost frame, the globals, and, where the chains
    # of functions agree, the arguments and locals of each outer frame
    # (a global that the calls made in another order leave otherwise, and
    # what a pointer of a frame points to there: the rule "call order")
    expect = v.get("expect", {})
    frames = [(0, g["locals"], g["line"], "")]
    if gf == vf and len(v["outer"]) == len(vf):
        frames += [(depth, f["locals"], f["line"], "outer frame ") for depth, f in enumerate(g["outer"], 1)]
    checks, expected = [], sum(1 for p, _ in g["globals"] if p in expect)
    for depth, variables, line, outer in frames:
        leaves, n = framechecks(variables, line, outer, expect)
        checks += [(depth, kind, p, x) for kind, p, x in leaves]
        expected += n
        if depth == 0:
            checks += [(0, "global value", globalpath(g, p, v["values"]), expect.get(p, x)) for p, x in g["globals"]]
    report.count(build, "rule call order", expected)
    # what C does not see there (a block's variable outside it) is no value
    for path in g.get("unseen", []):
        report.count(build, "values")
        got = v["values"].get(path)
        if got is not None and got[0] == "value":
            report.add(build, "name seen outside its scope", "%s: x %s: gdb No symbol, vek %s" % (where, path, got[1]),
                       verbose)
    for depth, kind, path, want in checks:
        if want is None or want == "unavailable":
            continue
        report.countvalue(build, want)
        got = v["outer"][depth].get(path) if depth else v["values"].get(path)
        if depth:
            path = "%s (frame %d, %s)" % (path, depth, g["stack"][depth]["function"])
        if got is None:
            report.add(build, "not shown", "%s: %s not asked" % (where, path), verbose)
        elif got[0] == "error":
            k = "can't be accessed" if "can't be accessed" in got[1] else "not shown"
            report.add(build, k, "%s: x %s: gdb %s, vek %s" % (where, path, want, got[1]), verbose)
        elif not same(want, got[1]):
            report.add(build, kind, "%s: x %s: gdb %s, vek %s" % (where, path, want, got[1]), verbose)


# How many stops of each data event are compared, and how many data of
# each program are watched (--watch).
WATCH_STOPS = 6
WATCH_DATA = 2


def watchtargets(name, files, texts, g, count):
    """Up to count data of the program to watch from a stop of gdb's trace:
    (vek's expression, gdb's, the place, vek's and gdb's expression of its
    value in any frame): its file-scope statics (by file, as a static of
    one name may be in each file), its globals, and what main's pointers
    reach, once they point somewhere. Chosen by the program's name."""
    if not g:
        return []
    first = {"file": g[0]["file"], "line": g[0]["line"], "pass": 1}
    statics, globals_, pointers = [], [], []
    for f in files:
        for line in texts[f]:
            m = re.match(r"^static\s+(?:(?:unsigned|signed|char|short|int|long|float|double)\s+)+(\w+)\s*(=|;)", line)
            if m:
                v, g_ = "%s:%s" % (f, m.group(1)), "'%s'::%s" % (f, m.group(1))
                statics.append((v, g_, first, v, g_))
    for path, value in g[0]["globals"]:
        if value is not None and re.match(r"^(-?\d+|flt:.*)$", value):
            globals_.append((path, path, first, path, path))
    seen = {}
    for s in g:
        seen[(s["file"], s["line"])] = seen.get((s["file"], s["line"]), 0) + 1
        if len(s["stack"]) != 1:
            continue
        for var in s["locals"]:
            for path, value in var["leaves"]:
                if "->" in path and value is not None and path not in [p[0] for p in pointers]:
                    pointers.append((path, path, {"file": s["file"], "line": s["line"],
                                                  "pass": seen[(s["file"], s["line"])]},
                                     "main():" + path, "main::" + path))
    rng = random.Random(name)
    out = []
    for pool in (statics, pointers, globals_):
        if pool and len(out) < count:
            out.append(rng.choice(pool))
    rest = [t for t in statics + pointers + globals_ if t[0] not in [o[0] for o in out]]
    rng.shuffle(rest)
    return out + rest[:max(0, count - len(out))]


def secondword(build, before, stop):
    """Whether a data breakpoint's stop is the one after the store right
    after the store of its stop before (the instruction there), both of
    one line: the second word of one write of a value wider than a word
    (the rule "wide write")."""
    if "end" in before or "end" in stop or before.get("pc") is None or stop.get("pc") is None:
        return False
    return build.previous(stop["pc"]) == before["pc"] and \
        (before["function"], before["file"], before["access"]) == (stop["function"], stop["file"], stop["access"])


def comparewatches(report, args, name, work, files, texts, g, count):
    """Data events on data of the program (watchtargets) against gdb's
    watchpoints: break (a change) where gdb's watch stops, with the value
    there; dbreak /T:W at each write, as gdb finds them by stepping."""
    import axes
    targets = watchtargets(name, files, texts, g, count)
    if not targets:
        return
    jobs = []
    for vt, gt, at, _, gvalue in targets:
        jobs.append({"at": at, "kind": "stops", "setup": ["watch " + gt], "run": "continue", "count": WATCH_STOPS,
                     "exprs": [gvalue], "onto": "statement"})
        jobs.append({"at": at, "kind": "stops", "setup": ["wwatch " + gt], "run": "continue", "count": WATCH_STOPS})
    host = os.path.join(work, "host")
    results = axes.GdbJobs(os.path.join(host, "host"), host, jobs).results()
    for build in args.builds:
        b = axes.Build(build, os.path.join(work, build), args.bin, files)
        vek = axes.Vek(b)
        try:
            for k, (vt, gt, at, vvalue, _) in enumerate(targets):
                for command, gres, access in (("break " + vt, results[2 * k], False),
                                              ("dbreak /T:W " + vt, results[2 * k + 1], True)):
                    kind = "data breakpoint stops" if access else "data event stops"
                    if "error" in gres:
                        report.failed.append("%s: gdb on %s: %s" % (name, gt, gres["error"]))
                        continue
                    try:
                        axes.goto(vek, at)
                        said = vek.ask([command])[0]
                        stops, values, halves = [], [], 0
                        while len(stops) < WATCH_STOPS and halves <= WATCH_STOPS:
                            stop, _ = axes.vekstop(b, vek, "go")
                            if access and stops and secondword(b, stops[-1], stop):
                                halves += 1
                                continue
                            stops.append(stop)
                            if "end" in stop:
                                break
                            values.append(axes.value(vek.ask(["x " + vvalue])[0]))
                    except RuntimeError as e:
                        report.failed.append("%s: %s: %s" % (name, command, str(e)[:1000]))
                        continue
                    report.count(build, "data events")
                    report.count(build, "rule wide write", halves)
                    report.count(build, "values", len(stops))
                    diffs = axes.comparestops(gres["stops"], stops, access)
                    if axes.errors(said):
                        diffs.append(" ".join(said))
                    if not access:
                        want = [s["values"][0] for s in gres["stops"] if "end" not in s]
                        if not diffs and any(not same(w, x) for w, x in zip(want, values)):
                            diffs.append("values: gdb %s, vek %s" % (want, values))
                    if diffs:
                        report.add(build, kind, "%s: %s from %s:%d: %s" % (name, command, at["file"], at["line"],
                                                                         "; ".join(diffs)), args.verbose)
        finally:
            vek.close()


def compareprogram(report, args, name, sources, work, flags=(), start="main", stops=GDB_STOPS, watch=0):
    """Compares one program of one or more files, built with the flags for
    both compilers, from the first line of the function start."""
    if isinstance(sources, str):
        sources = [sources]
    files = [os.path.basename(f) for f in sources]
    texts = {}
    for f, path in zip(files, sources):
        with open(path) as src:
            texts[f] = src.read().split("\n")

    def text(s):
        """The text of a stop's line."""
        lines = texts.get(s["file"], [])
        return lines[s["line"] - 1] if s["line"] and s["line"] <= len(lines) else ""

    host = os.path.join(work, "host")
    os.makedirs(host, exist_ok=True)
    for path in sources:
        shutil.copy(path, host)
    r = run(["cc", "-std=gnu89", "-fsigned-char", "-O0", "-g", "-w"] + ["-D" + f[2:] for f in flags if f[:2] == "-d"] +
            ["-o", "host"] + files, cwd=host)
    if r.returncode != 0:
        raise RuntimeError("cc failed:\n" + r.stdout)
    g = gdbstops(os.path.join(host, "host"), host, files, start, stops)
    cut = len(g) >= stops
    table = linetable(os.path.join(host, "host"))
    nocode, nops = set(), set()
    for f in files:
        nocode.update((f, n) for n in foldedlines(table, f, texts[f]))
        nops.update((f, n) for n in labelnops(os.path.join(host, "host"), table, f, texts[f]))
    # a labelled statement gcc gives a nop alone: compared on neither side
    # (the rule "label nop")
    labelled = sum(1 for s in g if (s["file"], s["line"]) in nops and not s["begins"])
    g = [s for s in g if (s["file"], s["line"]) not in nops or s["begins"]]
    # gcc gives a block's '{' line the jump at the end of an if's then
    # block, where gdb stops: no statement of C (the rule "brace")
    braces = sum(1 for s in g if not s["begins"] and re.sub(r"/\*.*?\*/|//.*$", "", text(s)).strip() == "{")
    g = [s for s in g if s["begins"] or re.sub(r"/\*.*?\*/|//.*$", "", text(s)).strip() != "{"]
    nocode |= nops
    # A local that the source does not declare static but gcc gave static
    # storage (a const array with a constant initializer): a local, which
    # its declaration initializes, and which C sees only in its block (gcc
    # may put it in the function's outermost scope, where gdb sees it
    # beyond the block).
    spans = {f: blockspans(texts[f]) for f in files}
    for s in g:
        for file, var in [(s["file"], v) for v in s["locals"]] + [(f["file"], v) for f in s["outer"] for v in f["locals"]]:
            if var["static"] and not var["arg"] and not re.search(r"\bstatic\b", texts[file][var["line"] - 1]):
                var["static"], var["within"] = False, blockof(spans[file], var["line"])
    # a stop on a later line of a statement is a stop on the statement
    begun = {f: continued(texts[f]) for f in files}
    for s in g:
        if s["line"] in begun.get(s["file"], {}):
            s["line"], s["continued"] = begun[s["file"]][s["line"]], True
        for f in s["outer"]:
            f["line"] = begun.get(f["file"], {}).get(f["line"], f["line"])
    backoncallingline(g, lambda s: s["begins"])
    midline = sum(1 for s in g if s.get("midline"))
    g = [s for s in g if not s.get("midline")]
    kept = []
    for s in g:
        if s.get("continued") and kept and not s["begins"] and kept[-1]["line"] == s["line"] and \
                len(kept[-1]["stack"]) == len(s["stack"]):
            continue
        kept.append(s)
    continuation, g = len(g) - len(kept), kept
    # gcc's jump from a return to the function's end on another return's
    # line (the rule "return jump")
    jumps = {id(s) for s in returnjumps(g, text)}
    g = [s for s in g if id(s) not in jumps]
    paths, locals_ = {}, {}
    for s in g:
        ps = paths.setdefault(s["stack"][0]["function"], [])
        for var in s["locals"]:
            for p, _ in var["leaves"]:
                if p not in ps:
                    ps.append(p)
        for p, _ in s["globals"]:
            p = globalpath(s, p)
            if p not in ps:
                ps.append(p)
        for p in s.get("unseen", []):
            if p not in ps:
                ps.append(p)
        for f in s["outer"]:
            ps = locals_.setdefault(f["function"], [])
            for var in f["locals"]:
                for p, _ in var["leaves"]:
                    if p not in ps:
                        ps.append(p)
    for build in args.builds:
        d = os.path.join(work, build)
        os.makedirs(d, exist_ok=True)
        for path in sources:
            shutil.copy(path, d)
        r = run([os.path.join(args.bin, "qvbuild")] + BUILDS[build] + list(flags) + ["-o", "prog.o"] + files, cwd=d)
        if r.returncode != 0:
            raise RuntimeError("qvbuild %s failed:\n%s" % (" ".join(BUILDS[build]), r.stdout))
        v, coded = vekstops(os.path.join(args.bin, "vek"), "prog.o", d, files, lambda f: paths.get(f, []),
                     lambda f: locals_.get(f, []),
                     limit=(len(g) * 5 // 4 if cut else 2 * len(g)) + 200,
                     outer=args.outer, start=start)
        if args.keep:
            with open(os.path.join(d, "vek.json"), "w") as f:
                json.dump(v, f)
        report.count(build, "programs")
        if cut:
            report.count(build, "cut")
        report.count(build, "gdb stops", len(g) + midline + continuation + labelled + braces + len(jumps))
        report.count(build, "rule return jump", len(jumps))
        report.count(build, "rule return", midline)
        report.count(build, "rule continuation", continuation)
        report.count(build, "rule label nop", labelled)
        report.count(build, "rule brace", braces)
        report.count(build, "vek stops", len(v))
        report.count(build, "rule entry", sum(1 for s in v if s["entry"]))
        report.count(build, "rule statement", sum(1 for s in v if s.get("same line")))
        backoncallingline(v, lambda s: s["entry"])
        report.count(build, "rule return vek", sum(1 for s in v if s.get("midline")))
        # (a stop at an address of the line stopped at before in the run, not
        # the last one, begins a new pass of a loop that runs wholly on the
        # line: a loop whose body has no code)
        again, seen, last = 0, set(), None
        for j, s in enumerate(v):
            if s.get("same line") and (s["pc"] not in seen or s["pc"] == last):
                again += 1
            else:
                again, seen = 1, set()
            seen.add(s["pc"])
            last = s["pc"]
            if s.get("same line") and again > statements(text(s)):
                report.add(build, "repeated line stop: " + shape(text(s)),
                           "%s %s:%s in %s (vek stop %d, stop %d on the line one after the other)" %
                           (name, s["file"], s["line"], s["stack"][0]["function"], j, again), args.verbose)
        # vek's stop at a function's start lies from the first line of the
        # definition (gdb's line of the function) to gdb's first stop in it
        defined, first = {}, {}
        for s in g:
            f = (s["file"], s["stack"][0]["function"])
            defined.setdefault(f, s["defined"])
            if s["begins"]:
                first[f] = min(first.get(f, s["line"]), s["line"])
        for j, s in enumerate(v):
            f = (s["file"], s["stack"][0]["function"])
            if s["entry"] and f in first and not (s["line"] and defined[f] <= s["line"] <= first[f]):
                report.add(build, "function start line", "%s: a step into %s stops at its start on line %s, "
                           "defined at line %s, gdb's first stop line %s (vek stop %d)" %
                           (name, f[1], s["line"], defined[f], first[f], j), args.verbose)
        numbercalls(v, lambda s: s["entry"])
        report.count(build, "rule no code", sum(1 for s in v if (s["file"], s["line"]) in nocode and not s["entry"]))
        v = [s for s in v if not s["entry"] and not s.get("same line") and not s.get("midline") and
             (s["file"], s["line"]) not in nocode]
        # gdb's stops on a statement that vek's build gives no code (the rule
        # "no code vek"; a statement wrongly left out shows in the values
        # of the stops after it)
        folded = [s for s in g if not s["begins"] and (s["file"], s["line"]) not in coded]
        report.count(build, "rule no code vek", len(folded))
        gv = [s for s in g if not any(s is f for f in folded)]
        numbercalls(gv, lambda s: s["begins"])
        gb, v = inorder(gv, v, cut)
        gk, vk = [key(s) for s in gb], [key(s) for s in v]
        opcodes = difflib.SequenceMatcher(None, gk, vk, autojunk=False).get_opcodes()
        while cut and opcodes and opcodes[-1][0] != "equal":
            opcodes.pop()  # past the end of gdb's trace, or of vek's
        for op, i1, i2, j1, j2 in opcodes:
            if op == "equal":
                for i, j in zip(range(i1, i2), range(j1, j2)):
                    report.count(build, "compared stops")
                    comparestop(report, build, name, gb[i], v[j], args.verbose)
                continue
            if op == "replace" and i2 - i1 == j2 - j1 and all(
                    v[j]["line"] is not None and vk[j][:3] == gk[i][:3] for i, j in zip(range(i1, i2), range(j1, j2))):
                # the same number of stops on other lines: the statements' lines are wrong
                for i, j in zip(range(i1, i2), range(j1, j2)):
                    report.add(build, "wrong line: " + shape(text(gb[i])),
                               "%s %s: gdb line %s, vek line %s in %s (gdb stop %d, vek stop %d)" %
                               (name, gb[i]["file"], gb[i]["line"], v[j]["line"], gk[i][1], i, j), args.verbose)
                    report.count(build, "compared stops")
                    comparestop(report, build, name, gb[i], v[j], args.verbose)
                continue
            for i in range(i1, i2):
                s = gb[i]
                report.add(build, "missing line stop: " + shape(text(s)), "%s %s:%s in %s (gdb stop %d; vek goes on at %s)" %
                           (name, s["file"], s["line"], gk[i][1], i, vk[j1][3] if j1 < len(vk) else "the end"),
                           args.verbose)
            for j in range(j1, j2):
                s = v[j]
                if s["line"] is None:
                    report.add(build, "stop the listing omits" if s["unlisted"] else "stop at no line",
                               "%s: pc 0x%x in %s (vek stop %d)" % (name, s["pc"] or 0, vk[j][1], j), args.verbose)
                else:
                    report.add(build, "extra line stop: " + shape(text(s)), "%s %s:%s in %s (vek stop %d; gdb goes on at %s)" %
                               (name, s["file"], s["line"], vk[j][1], j, gk[i1][3] if i1 < len(gk) else "the end"),
                               args.verbose)
    if watch:
        comparewatches(report, args, name, work, files, texts, g, watch)


# The options of the program generator, as tools/csmith/compare.sh gives
# them, and
# - no unions: gdb reads the host's build, where a union overlays its
#   members in another byte order and with pointers of another size;
# - no assignments inside expressions: C leaves open whether such an
#   assignment is done before or after a call of another operand
#   (`((*p = v) & g) == f(p)`), gcc does it before and our compiler after,
#   and the debuggers would show the two orders' values during the call.
CSMITH_OPTIONS = ["--no-longlong", "--no-math64", "--no-inline-function", "--no-argc",
                  "--no-hash-value-printf", "--no-builtins", "--no-packed-struct", "--no-unions",
                  "--no-embedded-assigns"]
CSMITH = os.path.join(os.path.dirname(HERE), "csmith")
# The stops of gdb that a program of the program generator is compared
# over, from the first line of func_1 (main fills a table of 256 entries
# before).
CSMITH_STOPS = 300


def csmithheader(include):
    """The header of csmith's programs as one text: the generator's safe
    arithmetic without its float part, as compare.sh cuts it, and the
    floating wrappers, which the header makes by a macro of several lines,
    written out as functions at each use. gcc gives the code of a function
    a macro makes lines of the macro's definition, where gdb stops before
    the arguments are in place, and our compiler the line of the use."""
    with open(os.path.join(include, "safe_math.h")) as f:
        safe = f.read()
    safe = safe[:safe.index("#ifdef __STDC__")] + "#endif\n"
    with open(os.path.join(CSMITH, "include", "csmith.h")) as f:
        header = f.read().replace('#include "safe_math.h"', safe)
    return expandmacro(header, "SAFE_FLOATING")


def expandmacro(text, name):
    """text with each use of the function-like macro name (a line of its
    own) replaced by the macro's body, line for line, and the macro's
    #define and #undef left out."""
    m = re.search(r"^#define %s\(([^)]*)\)[ \t]*\\\n((?:.*\\\n)*.*\n)" % name, text, re.M)
    if not m:
        return text
    params = [p.strip() for p in m.group(1).split(",")]
    body = re.sub(r"[ \t]*\\\n", "\n", m.group(2))

    def use(u):
        args = dict(zip(params, (a.strip() for a in u.group(1).split(","))))
        return re.sub(r"\s*##\s*", "", re.sub(r"\b\w+\b", lambda w: args.get(w.group(0), w.group(0)), body))
    text = text[:m.start()] + text[m.end():]
    text = re.sub(r"^%s\(([^)]*)\)[ \t]*\n" % name, use, text, flags=re.M)
    return re.sub(r"^#undef %s[ \t]*\n" % name, "", text, flags=re.M)


FLOATING = re.compile(r"-?\s*(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?[fFlL]?")


def inrange(path, defines=()):
    """Writes in the C file at path, for each floating constant that the
    program converts to an integer type whose range does not hold it, the
    value gcc gives the conversion (its overflow warning names it): C leaves
    that conversion undefined, gcc takes the type's nearest bound and our
    compiler the value of its own rule (README), so the two runs would
    differ by right. Returns how many it wrote."""
    folder, name = os.path.split(os.path.abspath(path))
    r = subprocess.run(["cc", "-std=gnu89", "-fsigned-char", "-fsyntax-only", "-Woverflow"] + list(defines) + [name],
                       cwd=folder, env=dict(os.environ, LC_ALL="C"), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True, timeout=600)
    warning = re.compile(r"^%s:(\d+):(\d+): warning: overflow in conversion from '(?:float|double)' to .* "
                         r"changes value from '[^']*' to '(-?\d+)'" % re.escape(name))
    with open(path) as f:
        lines = f.read().split("\n")
    written = 0
    for m in (warning.match(w) for w in r.stdout.split("\n")):
        if not m or not 0 < int(m.group(1)) <= len(lines):
            continue
        line, column = lines[int(m.group(1)) - 1], int(m.group(2)) - 1
        constant = FLOATING.match(line, column)
        if constant and (column == 0 or not re.match(r"[\w.]", line[column - 1])):
            lines[int(m.group(1)) - 1] = line[:column] + "(" + m.group(3) + ")" + line[constant.end():]
            written += 1
    if written:
        with open(path, "w") as f:
            f.write("\n".join(lines))
    return written


def csmithprogram(number, folder, floats=False, qvbuild=None):
    """The random program of the program generator of that number, made
    one file (its headers put in place of their #include lines) for both
    compilers: (path, flags). With floats, a program that computes in float
    and double too, the operands where it mixes pointer types cast as
    compare.sh casts them (building it with qvbuild)."""
    include = os.environ.get("CSMITH_INCLUDE", "/usr/include/csmith")
    os.makedirs(folder, exist_ok=True)
    options = CSMITH_OPTIONS + ["--float" if floats else "--no-float"]
    r = run(["csmith", "-s", str(number)] + options, cwd=folder)  # it writes platform.info where it runs
    if r.returncode != 0:
        raise RuntimeError("csmith -s %d failed:\n%s" % (number, r.stdout[-2000:]))
    r = subprocess.run([sys.executable, os.path.join(CSMITH, "prepare.py")], input=r.stdout, stdout=subprocess.PIPE,
                       text=True, timeout=600)
    header = csmithheader(include)
    # a label alone on its line joins its statement's, as in the generated
    # programs: gcc gives such a line a nop of its own, where gdb stops and
    # our compiler has no code
    text = re.sub(r"^([ \t]*\w+):[ \t]*\n\s*", r"\1: ", r.stdout, flags=re.M)
    # the generator's `static long __undefined;`, which the program never
    # names: our compiler gives an unused static no storage (x says "can't
    # be accessed"), and long has 64 bits on the host
    text = text.replace("static long __undefined;\n", "")
    text = text.replace('#include "csmith.h"', header)
    # (and the run-time part's LOG_EXEC, an empty macro on a line of its
    # own, which would look like the start of a statement)
    text = re.sub(r"^[ \t]*LOG_EXEC[ \t]*\n", "", text, flags=re.M)
    flags = ["-dRANDPROG_SIM"]
    path = os.path.join(folder, "csmith%d.c" % number)
    with open(path, "w") as f:
        f.write(text)
    if floats:
        r = run([sys.executable, os.path.join(CSMITH, "prepare.py"), "--casts", qvbuild] + flags +
                ["-o", os.path.join(folder, "casts.o"), path], cwd=folder)
        if r.returncode != 0:
            raise RuntimeError("prepare.py --casts left operands of mixed pointer types:\n" + r.stdout[-2000:])
        inrange(path, ["-D" + f[2:] for f in flags if f[:2] == "-d"])
    return path, flags


def readknown(path):
    """(build, kind) -> the number of differences known for now."""
    known = {}
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                build, kind, n = [x.strip() for x in line.split(",")]
                known[(build, kind)] = int(n)
    return known


def summary(report, tolerate, programs=None):
    out = ["rule: " + text for text in RULES.values()]
    bad = 0
    for build in sorted(report.counts):
        c = report.counts[build]
        total = sum(n for (b, k), n in report.diffs.items() if b == build)
        out.append("%s (%s): programs %d, gdb stops %d (by the rules: %d back on the calling line, %d on a "
                   "later line of the statement before, %d on a statement vek gives no code, %d on a label's nop, %d on a '{' alone, "
                   "%d on a return's jump), "
                   "vek stops %d (by the rules: %d at a function's start, %d on the line before, %d back on the "
                   "calling line, %d on a statement gcc gives no code), compared stops %d, values %d (%d floating, %d by the calls' "
                   "order), data events %d (by the rules: %d stops at a double's second word), differences %d" %
                   (build, "qvbuild " + " ".join(BUILDS[build]), c.get("programs", 0), c.get("gdb stops", 0),
                    c.get("rule return", 0), c.get("rule continuation", 0), c.get("rule no code vek", 0),
                    c.get("rule label nop", 0), c.get("rule brace", 0), c.get("rule return jump", 0), c.get("vek stops", 0), c.get("rule entry", 0), c.get("rule statement", 0),
                    c.get("rule return vek", 0), c.get("rule no code", 0),
                    c.get("compared stops", 0), c.get("values", 0), c.get("floating values", 0),
                    c.get("rule call order", 0),
                    c.get("data events", 0), c.get("rule wide write", 0), total))
        if c.get("cut"):
            out.append("  programs cut at their bound of gdb stops (compared up to the last stop both made): %d" %
                       c["cut"])
        for kind in sorted(set(x for b, x in report.diffs if b == build), key=lambda x: (
                KINDS.index(x.split(":")[0]) if x.split(":")[0] in KINDS else len(KINDS), x)):
            n = report.diffs.get((build, kind), 0)
            if not n:
                continue
            limit = tolerate.get((build, kind), 0)
            note = " (known for now: at most %d)" % limit if limit else ""
            if n > limit:
                bad += n
            within = " in %d programs" % programs[(build, kind)] if programs else ""
            out.append("  %-40s %6d%s%s" % (kind, n, within, note))
            for ex in report.examples[(build, kind)]:
                out.append("      " + ex)
    for (build, kind), limit in sorted(tolerate.items()):
        n = report.diffs.get((build, kind), 0)
        if n < limit:
            # a list that knows more than there is would let a fault come back unseen
            bad += limit - n
            out.append("%s: %s: %d known for now, %d found: lower the known list" % (build, kind, limit, n))
    for f in report.failed:
        out.append("failed: " + f)
    return "\n".join(out), bad


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin")
    ap.add_argument("programs", nargs="*")
    ap.add_argument("--generated", action="append", default=[])
    ap.add_argument("--csmith", action="append", default=[])
    ap.add_argument("--stops", type=int, default=CSMITH_STOPS)
    ap.add_argument("--float", action="store_true")
    ap.add_argument("--builds", default="plain,opt")
    ap.add_argument("--keep")
    ap.add_argument("--json")
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--known")
    ap.add_argument("--no-outer", dest="outer", action="store_false")
    ap.add_argument("--watch", type=int, default=WATCH_DATA)
    args = ap.parse_intermixed_args()
    args.builds = [b for b in args.builds.split(",") if b]
    tolerate = readknown(args.known) if args.known else {}
    for tool in ("gdb", "cc"):
        if not shutil.which(tool):
            print("compare.py: %s is not installed" % tool)
            return 77
    if args.csmith and (not shutil.which("csmith") or not os.path.exists(
            os.path.join(os.environ.get("CSMITH_INCLUDE", "/usr/include/csmith"), "safe_math.h"))):
        print("compare.py: csmith or its headers (safe_math.h, package libcsmith-dev) are not installed")
        return 77
    report = Report()
    top = args.keep or tempfile.mkdtemp(prefix="debugprog.")
    programs = [(os.path.splitext(os.path.basename(p))[0], os.path.abspath(p)) for p in args.programs]
    for numbers in args.generated:
        for s in numbers.split(","):
            programs.append(("program %s" % s, None))
    for numbers in args.csmith:
        for s in numbers.split(","):
            programs.append(("csmith %s" % s, None))
    try:
        for name, src in programs:
            work = os.path.join(top, re.sub(r"\W", "_", name))
            os.makedirs(work, exist_ok=True)
            try:
                if name.startswith("csmith "):
                    src, flags = csmithprogram(int(name.split()[1]), os.path.join(top, "csmith" + name.split()[1]),
                                               args.float, os.path.join(args.bin, "qvbuild"))
                    compareprogram(report, args, name, src, work, flags, "func_1", args.stops)
                    continue
                if src is None:  # a generated program: its files, the one with main first
                    s = name.split()[1]
                    folder = os.path.join(top, "gen%s" % s)
                    r = subprocess.run([sys.executable, os.path.join(HERE, "gen.py"), s, folder],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)
                    if r.returncode != 0:
                        raise RuntimeError("gen.py %s failed:\n%s" % (s, r.stderr[-2000:]))
                    src = [os.path.join(folder, f) for f in r.stdout.split()]
                    compareprogram(report, args, name, src, work, watch=args.watch)
                    continue
                compareprogram(report, args, name, src, work)
            except (RuntimeError, subprocess.TimeoutExpired, OSError, ValueError) as e:
                report.failed.append("%s: %s" % (name, str(e)[:2000]))
    finally:
        if not args.keep:
            shutil.rmtree(top, ignore_errors=True)
    text, bad = summary(report, tolerate)
    print(text)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"counts": report.counts,
                       "diffs": [[b, k, n] for (b, k), n in report.diffs.items()],
                       "examples": [[b, k, e] for (b, k), e in report.examples.items()],
                       "failed": report.failed}, f)
    if report.failed:
        return 2
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
