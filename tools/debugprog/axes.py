#!/usr/bin/env python3
"""The table of commands over the axes (tests/vekdebug/axes.txt): every
command that takes a location or a term, each form of location it takes
and each kind of term, on a program of two files, in the builds +debug
and +debug -O (both with -p-xx, which keeps the program's labels). Each
row is checked against gdb on the host build (gcc -O0 -g) or read back
through another path, and every event a row makes is also saved in a
session and in a written command file and loaded into a vek that did not
make it, which must give the same events back (a loaded one may name the
file or function a typed one left to the stop) and stop where gdb does;
with --editor, an event command that the Code or Data Event Editor can
make (a place by file and line, function, address or program symbol; a
data breakpoint on a variable by its name) is also made by the editor's
model from the fields that say the same (the vekeditor helper), and must
stop where gdb does;
an event the save said it could not keep (of a call's variable, or a data
breakpoint whose address a pointer gives) must not come back.

  axes.py BIN TABLE [--builds plain,opt] [--known FILE] [--only TEXT]
                    [--editor] [--sample] [--keep DIR] [--verbose]

The table (one row a line, fields separated by " | "):
  program FILE ...            the program's files, beside the table
  state VEKEXPR | GDBEXPR     what an update row compares after its run
  CMD | FORM | TERM | AT | VEK | GDB | CHECK
CMD, FORM and TERM name the row (its id is CMD/FORM/TERM, with #2, #3 ...
for a repeated one). AT is where both debuggers stop first: a line named
by its comment /*@name*/ in the program, #n for its n-th pass. In VEK and
GDB, {name} is that line's number; in VEK, {@name} its first address and
{@file:function} a function's start in the build. ";;" separates commands.
CHECK:
  value                 VEK (an x) shows what gdb prints of GDB
  value function F:N    ... the address of function N of file F (funcs /v)
  value line NAME       ... the address of that line (print /a)
  lines                 VEK (a print) lists the lines of GDB (file:function
                        or file:line) with the file's text
  update NAME[#n]       after VEK (a u) and gdb's set var GDB both runs go
                        on to that line, where every state expression must
                        be the same
  stops N               after VEK's commands (events) N go's stop where N
                        continue's of gdb stop after GDB's commands, and
                        the bodies print (@hit) what gdb's hit records
  access N              as stops, for data breakpoints: the line of the
                        access (the instruction before the stop) counts
  stops N showing EXPR  as stops (or access), and at each stop EXPR (an int)
                        is what gdb's print gives there
  quits EXPR            VEK's event has a body that prints (@hit) a value
                        and quits: vek ends at the first trigger, where
                        gdb's first stop after GDB's commands has EXPR of
                        that value
  run                   VEK (a go or step with a location) stops where gdb
                        continues to after GDB's commands
  monit                 VEK (a monit) is kept by write /m and by a session,
                        and its text shows what gdb prints of GDB
  refused               VEK is refused with an error and makes no event
A stop at a function's first instruction is compared by its function and
by its line lying from gdb's line there to the line gdb's breakpoint on the
function takes; one where an event on a local ends with its call (gdb:
"left the block", vek: "its function has returned") by its function: gdb
stops in the middle of the calling line, vek at the caller's next
statement.

--sample: one row of each CMD, the FORMs taken in turn (the first CMD's
first FORM, the second CMD's second, ...): every kind once and the forms
spread over them, for a run that must be short.

--known FILE: rows that fail for now, a line "BUILD VARIANT ID  # why"
(BUILD plain, opt or *, VARIANT direct, session, write, editor, several of them
separated by commas, or *); they do not
fail the run, but one that passes does, to be taken off the list.
Status 0 when every row passes or is known, 1 otherwise, 2 when a build or
a debugger failed, 77 without gdb or cc.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compare  # noqa: E402

BUILDS = {"plain": ["+debug", "-p-xx"], "opt": ["+debug", "-p-xx", "-O"]}
EVENTS = ("stops", "access", "quits")  # the checks whose events go through a session, a written file, an editor


class Row:
    def __init__(self, fields, number):
        self.cmd, self.form, self.term, at, self.vek, self.gdb, check = fields
        self.at = at
        self.check = check.split()
        self.number = number
        self.id = None


def readtable(path):
    program, state, rows, seen = [], [], [], {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("program "):
                program = line.split()[1:]
                continue
            if line.startswith("state "):
                v, g = [x.strip() for x in line[6:].split(" | ")]
                state.append((v, g))
                continue
            fields = [x.strip() for x in line.split(" | ")]
            if len(fields) != 7:
                raise SystemExit("%s:%d: a row has 7 fields, this one %d" % (path, number, len(fields)))
            row = Row(fields, number)
            base = "%s/%s/%s" % (row.cmd, row.form, row.term)
            seen[base] = seen.get(base, 0) + 1
            row.id = base if seen[base] == 1 else "%s#%d" % (base, seen[base])
            rows.append(row)
    return program, state, rows


def sample(rows):
    """One row of each CMD: the n-th CMD's row of the n-th FORM (counted
    over the table's forms, in turn), or its first one."""
    cmds, forms = [], []
    for r in rows:
        cmds += [r.cmd] if r.cmd not in cmds else []
        forms += [r.form] if r.form not in forms else []
    out = []
    for n, cmd in enumerate(cmds):
        mine = [r for r in rows if r.cmd == cmd]
        want = forms[n % len(forms)]
        out.append(next((r for r in mine if r.form == want), mine[0]))
    return out


def readmarkers(folder, files):
    """name -> (file, line) of each /*@name*/ comment."""
    out = {}
    for name in files:
        with open(os.path.join(folder, name)) as f:
            for number, text in enumerate(f, 1):
                for m in re.finditer(r"/\*@(\w+)\*/", text):
                    out[m.group(1)] = (name, number)
    return out


def place(markers, text):
    """{"file", "line", "pass"} of NAME[#n]."""
    name, _, n = text.partition("#")
    if name not in markers:
        raise SystemExit("no line is named %s" % name)
    return {"file": markers[name][0], "line": markers[name][1], "pass": int(n or 1)}


def showing(row):
    """The expression a stops or access row reads at each stop, or None."""
    rest = row.check[2:]
    return " ".join(rest[1:]) if rest and rest[0] == "showing" else None


def commands(text):
    return [c.strip() for c in text.split(";;") if c.strip()] if text != "-" else []


def readknown(path):
    """[(build, variant, id, why)]"""
    out = []
    with open(path) as f:
        for line in f:
            if line.lstrip().startswith("#"):
                continue
            parts = re.split(r"\s+#\s*", line.strip(), 1)
            text, why = parts[0], parts[1] if len(parts) > 1 else ""
            words = text.split()
            if len(words) == 3:
                out.append((words[0], words[1], words[2], why.strip()))
    return out


# ---- the builds

class Build:
    """One vek build of the program: its folder, the line of every
    instruction, the functions' starts and addresses, the lines' first
    addresses."""

    def __init__(self, name, folder, binaries, files):
        self.name, self.folder, self.bin, self.files = name, folder, binaries, files
        vek = compare.Vek(os.path.join(binaries, "vek"), "prog.o", folder)
        try:
            self.lines, self.starts, _, _ = compare.listing(vek, files)
            (out,) = vek.ask(["funcs /v"])
        finally:
            vek.close()
        self.functions, file = {}, None
        for text in out:
            m = re.match(r"^Functions in file: (\S+)", text)
            if m:
                file = m.group(1)
            m = re.search(r"\s(\w+)\(.*\) at 0x([0-9a-f]+)\s*$", text)
            if m and file:
                self.functions[(file, m.group(1))] = int(m.group(2), 16)
        self.first = {}
        for address, where in sorted(self.lines.items()):
            self.first.setdefault(where, address)
        self.order = sorted(self.lines)

    def vektext(self, text, markers):
        def sub(m):
            key = m.group(1)
            if key.startswith("@"):
                key = key[1:]
                if ":" in key:
                    file, name = key.split(":")
                    return "@0x%x" % self.functions[(file, name)]
                return "@0x%x" % self.first[markers[key]]
            return str(markers[key][1])
        return re.sub(r"\{(@?[\w.:]+)\}", sub, text)

    def before(self, pc):
        """The line of the instruction before pc."""
        previous = self.previous(pc)
        return self.lines[previous][1] if previous is not None else None

    def previous(self, pc):
        """The address of the instruction before pc."""
        import bisect
        i = bisect.bisect_left(self.order, pc)
        return self.order[i - 1] if i > 0 else None


def gdbtext(text, markers):
    return re.sub(r"\{(\w+)\}", lambda m: str(markers[m.group(1)][1]), text)


# ---- gdb

class GdbJobs:
    """gdbaxes.py's jobs (see there) on a host build, run while the caller
    goes on; results() waits for them."""

    def __init__(self, host, work, jobs):
        self.jobsin, self.out = os.path.join(work, "jobs.json"), os.path.join(work, "gdb.json")
        with open(self.jobsin, "w") as f:
            json.dump(jobs, f)
        env = dict(os.environ, AXES_IN=self.jobsin, AXES_OUT=self.out)
        self.p = subprocess.Popen(["gdb", "-batch", "-nx", "-x", os.path.join(HERE, "gdbaxes.py"), host],
                                  cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def results(self):
        out, _ = self.p.communicate(timeout=900)
        if not os.path.exists(self.out):
            raise RuntimeError("gdb wrote no results:\n" + out[-3000:])
        with open(self.out) as f:
            return json.load(f)


# ---- vek

class Vek:
    """vek -c on a build, started again after a session that ended."""

    def __init__(self, build):
        self.build, self.v = build, None

    def ask(self, cmds):
        if self.v is None:
            self.v = compare.Vek(os.path.join(self.build.bin, "vek"), "prog.o", self.build.folder, seconds=60)
        try:
            return self.v.ask(cmds)
        except RuntimeError:
            self.v.close()
            self.v = None
            raise

    def finish(self, cmds):
        """Runs commands after which vek is to end by itself: what it
        printed, and whether it ended before a mark after them."""
        if self.v is None:
            self.v = compare.Vek(os.path.join(self.build.bin, "vek"), "prog.o", self.build.folder, seconds=60)
        v, self.v = self.v, None
        text = "".join(c + "\n" for c in cmds) + 'mess "@@after\\n"\n'
        # (one that does not end meets the session's watchdog)
        v.start()
        out, _ = v.p.communicate(text)
        v.closed = True
        lines = out.split("\n")
        return lines, "@@after" not in lines and v.p.returncode == 0

    def close(self):
        if self.v:
            self.v.close()


def errors(out):
    return [t for t in out if re.match(r"^(#error: |Error: )|\bError\b", t)]


def goto(vek, at):
    out = vek.ask(["load prog.o"] + ["go %s:%d" % (at["file"], at["line"])] * at["pass"])
    for o in out[1:]:
        if any("program ended" in t for t in o) or errors(o):
            raise RuntimeError("vek did not reach %s:%d: %s" % (at["file"], at["line"], " ".join(o)))


def vekstop(build, vek, run):
    """Runs one command and returns (stop, its output)."""
    out, pc, stack = vek.ask([run, 'mess "%x\\n" $pc', "stack"])
    text = " ".join(out)
    m = re.search(r"program ended, main returned (-?\d+)", text)
    if m:
        return {"end": int(m.group(1))}, out
    frames = compare.vekframes(stack)
    address = int(pc[-1].strip(), 16) if pc and re.match(r"^\s*0x[0-9a-f]+$", pc[-1]) else None
    where = build.lines.get(address, (None, None))
    stop = {"function": frames[0]["function"] if frames else None, "file": where[0], "line": where[1],
            "access": build.before(address) if address is not None else None, "pc": address}
    if address in build.starts:
        stop["entry"] = True
    if "its function has returned" in text:
        stop["scope"] = True
    return stop, out


def value(out):
    text = " ".join(out).strip()
    m = re.match(r"^.*? = (.*)$", text)
    return m.group(1).strip() if m and not errors(out) else "error: " + text


def number(text):
    try:
        return int(text, 0)
    except ValueError:
        return None


def listevents(vek):
    brk, wat = vek.ask(["break", "watch"])
    return [t for t in brk + wat if t.strip()]


def notkept(out):
    """The numbers of the events a session or write said it could not
    keep ("event N (break slot): ...")."""
    if not any("not kept" in t or "not written" in t for t in out):
        return set()
    return {int(m.group(1)) for m in (re.match(r"^event (\d+) \(", t) for t in out) if m}


def placeof(listed):
    """An event's line of the list with its number dropped and its place
    named the shortest way: a function or file before a variable's or a
    label's name, and a function beside its file and lines, left out."""
    t = re.sub(r"^\(\d+\)\s+", "", listed.strip())
    t = re.sub(r"^(\S+\.c) \w+\(\):", r"\1:", t)
    return re.sub(r"^(\w+\.c:|\w+\(\):)(?=[A-Za-z_])", "", t)


# ---- the event editors

def editorfields(cmd):
    """The vekeditor arguments whose command makes the event of a typed
    event command, or None where no editor makes it (a label, a data change,
    an entry, a term that is no variable's name)."""
    m = re.match(r"^(d?)(break|watch)\s+((?:/\S+\s+)*)([^{]*?)\s*(?:\{(.*)\})?\s*$", cmd)
    if not m:
        return None
    data, verb, options, place, body = m.groups()
    args = ["--action", body or ""] + (["--watch"] if verb == "watch" else [])
    kind = "A"
    for o in options.split():
        if o.upper().startswith("/C:"):
            args += ["--count", o[3:]]
        elif data and o.upper().startswith("/T:") and len(o) == 4:
            kind = o[3].upper()
        else:
            return None
    if data:
        if not re.match(r"^[A-Za-z_]\w*$", place):
            return None
        return ["data", "--kind", kind, "--variable", place] + args
    for pattern, fields in ((r"^(\w+\.c):(\d+)$", ("--file", "--start")), (r"^(\w+)\(\)$", ("--function",)),
                            (r"^(\w+)\(\):(\d+)$", ("--function", "--start")),
                            (r"^@(0x[0-9a-fA-F]+)$", ("--address",)), (r"^(_\w+)$", ("--address", "--symbol"))):
        f = re.match(pattern, place)
        if f:
            values = f.groups() if len(f.groups()) == len(fields) else f.groups() * len(fields)
            return ["code"] + [x for pair in zip(fields, values) for x in pair] + args
    return None


def editorcommands(binaries, cmds):
    """The commands with each event command made by the editor's model;
    None when none of them is one an editor makes."""
    out, made = [], False
    for c in cmds:
        fields = editorfields(c)
        if fields is None:
            out.append(c)
            continue
        r = subprocess.run([os.path.join(binaries, "vekeditor")] + fields, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            raise RuntimeError("the editor refused %s: %s" % (c, r.stdout.strip()))
        out.append(r.stdout.strip())
        made = True
    return out if made else None


# ---- the comparison of one row

def stopkey(s, access):
    if "end" in s:
        # the host's exit status keeps main's value's low 8 bits
        return ("end", s["end"] & 255 if isinstance(s["end"], int) else s["end"])
    if s.get("entry"):
        return (s["function"], "entry")
    if s.get("scope"):
        return (s["function"], "scope")
    return (s["function"], s["access"] if access else s["line"])


def comparestops(gstops, vstops, access):
    """Differences of two lists of stops."""
    # main's block ended is where gdb goes on in the C library's code, where
    # the program has ended for vek; where gdb's run was cut there (its
    # count of stops reached), vek's next stop is that end, cut too
    cut = bool(gstops) and gstops[-1].get("outside")
    gstops = [s for s in gstops if not s.get("outside")]
    if cut and len(vstops) == len(gstops) + 1 and "end" in vstops[-1]:
        vstops = vstops[:-1]
    g, v = [stopkey(s, access) for s in gstops], [stopkey(s, access) for s in vstops]
    out = []
    if g != v:
        out.append("stops: gdb %s, vek %s" % (show(g), show(v)))
    for gs, vs in zip(gstops, vstops):
        if gs.get("entry") and vs.get("entry") and gs["function"] == vs["function"] and \
                not (vs["line"] and gs["line"] <= vs["line"] <= (gs.get("body") or gs["line"])):
            out.append("%s's start: vek line %s, gdb from %s to %s" % (gs["function"], vs["line"], gs["line"],
                                                                      gs.get("body")))
    return out


def show(keys):
    return ", ".join("end %s" % k[1] if k[0] == "end" else "%s:%s" % k for k in keys) or "none"


class Runner:
    def __init__(self, args, folder, program, state, rows, markers):
        self.args, self.folder, self.program, self.state, self.rows = args, folder, program, state, rows
        self.markers = markers
        self.results = {}  # (build, variant, id) -> list of differences ([] passes)

    def note(self, build, variant, row, diffs):
        self.results[(build, variant, row.id)] = diffs

    # -- gdb
    def gdbjobs(self):
        jobs = []
        for row in self.rows:
            at = place(self.markers, row.at)
            kind = row.check[0]
            g = gdbtext(row.gdb, self.markers)
            if kind == "value" and len(row.check) == 1 or kind == "monit":
                jobs.append({"at": at, "kind": "value", "exprs": [g]})
            elif kind == "lines":
                jobs.append({"at": at, "kind": "lines", "location": g})
            elif kind == "update":
                jobs.append({"at": at, "kind": "update", "set": g, "after": place(self.markers, row.check[1]),
                             "exprs": [e for _, e in self.state]})
            elif kind == "quits":
                jobs.append({"at": at, "kind": "stops", "setup": commands(g), "run": "continue", "count": 1,
                             "exprs": [" ".join(row.check[1:])]})
            elif kind in EVENTS:
                jobs.append({"at": at, "kind": "stops", "setup": commands(g), "run": "continue",
                             "count": int(row.check[1]), "exprs": [e for e in [showing(row)] if e]})
            elif kind == "run":
                jobs.append({"at": at, "kind": "stops", "setup": commands(g), "run": "continue", "count": 1})
            else:
                jobs.append(None)
        return jobs

    def startgdb(self, host, work):
        self.gdb = GdbJobs(host, work, [j or {"at": None, "kind": "none"} for j in self.gdbjobs()])

    def gdbresults(self):
        return self.gdb.results()

    # -- vek, one build
    def direct(self, build, row, g, vek, files):
        kind = row.check[0]
        if kind in EVENTS + ("run",) and not g["hits"] and all("end" in x for x in g["stops"]):
            return ["the row shows nothing: gdb's run neither stops nor reports before the end"]
        at = place(self.markers, row.at)
        v = build.vektext(row.vek, self.markers)
        goto(vek, at)
        if kind == "value":
            out = vek.ask(commands(v))[-1]
            got = value(out)
            if len(row.check) == 1:
                want = g["values"][0]
                return [] if compare.same(want, got) else ["%s: gdb %s, vek %s" % (v, want, got)]
            what, key = row.check[1], row.check[2]
            want = build.functions.get(tuple(key.split(":"))) if what == "function" else \
                build.first.get(self.markers[key])
            return [] if number(got) == want and want is not None else \
                ["%s: vek %s, the %s's address %s" % (v, got, what, "0x%x" % want if want is not None else "unknown")]
        if kind == "lines":
            (out,) = vek.ask([v])
            shown = [(int(m.group(1)), m.group(2)) for m in (re.match(r"^(\d+)  (.*)$", t) for t in out) if m]
            if "error" in g:
                return ["gdb: " + g["error"]]
            with open(os.path.join(self.folder, g["file"])) as f:
                text = f.read().split("\n")
            diffs = []
            if not shown or errors(out):
                return ["%s: %s" % (v, " ".join(out) or "nothing")]
            numbers = [n for n, _ in shown]
            if min(numbers) < g["first"] or max(numbers) != g["last"]:
                diffs.append("%s: lines %d-%d, gdb's %s:%d-%d" % (v, min(numbers), max(numbers), g["file"], g["first"],
                                                                   g["last"]))
            for n, t in shown:
                if n > len(text) or text[n - 1].rstrip() != t.rstrip():
                    diffs.append("%s: line %d is not %s's: %s" % (v, n, g["file"], t))
                    break
            return diffs
        if kind == "update":
            out = vek.ask(commands(v))
            if any(errors(o) for o in out):
                return ["%s: %s" % (v, " ".join(sum(out, [])))]
            after = place(self.markers, row.check[1])
            for _ in range(after["pass"]):
                vek.ask(["go %s:%d" % (after["file"], after["line"])])
            got = [value(o) for o in vek.ask(["x " + e for e, _ in self.state])]
            return ["after %s, at %s: %s: gdb %s, vek %s" % (v, row.check[1], e, want, have)
                    for (e, _), want, have in zip(self.state, g["values"], got) if not compare.same(want, have)]
        if kind == "refused":
            out = vek.ask(commands(v))
            listed = listevents(vek)
            diffs = [] if any(errors(o) for o in out) else ["%s: no error (%s)" % (v, " ".join(sum(out, [])))]
            if any("no breakpoint" not in t for t in listed):
                diffs.append("%s made events: %s" % (v, "; ".join(listed)))
            return diffs
        if kind == "monit":
            out = vek.ask(commands(v))
            if any(errors(o) for o in out):
                return ["%s: %s" % (v, " ".join(sum(out, [])))]
            files["m"] = "r%d.m" % row.number
            files["ssn"] = "r%d.ssn" % row.number
            vek.ask(["write /m " + files["m"], "session " + files["ssn"]])
            return self.monitors(build, vek, g, files["m"])
        if kind in EVENTS:
            said = vek.ask(commands(v))
            diffs = ["%s: %s" % (c, " ".join(o)) for c, o in zip(commands(v), said) if errors(o)]
            files["listed"] = listevents(vek)
            if diffs and "refusable" in row.check and all("no breakpoint" in t for t in files["listed"]):
                files["refused"] = True  # refused, and nothing made: right too
                return []
            files["ssn"], files["in"] = "r%d.ssn" % row.number, "r%d.in" % row.number
            saved = vek.ask(["session " + files["ssn"], "write " + files["in"]])
            # what each said it could not keep (an event of a call's
            # variable, one whose address comes from a pointer): events by
            # their numbers, which must be the same for both
            files["unkept"] = [notkept(o) for o in saved]
            return diffs + self.runs(build, vek, row, g)
        if kind == "run":
            stop, out = vekstop(build, vek, v)
            diffs = comparestops(g["stops"], [stop], False)
            if errors(out):
                diffs.append("%s: %s" % (v, " ".join(out)))
            if row.cmd == "tgo" and not any(re.match(r"^\s+\S", t) for t in out):
                diffs.append("%s printed no line" % v)
            return diffs
        return ["unknown check " + kind]

    def runs(self, build, vek, row, g):
        if row.check[0] == "quits":
            return self.quits(vek, g)
        access = row.check[0] == "access"
        stops, hits, shown = [], [], []
        expr = showing(row)
        for _ in range(int(row.check[1])):
            stop, out = vekstop(build, vek, "go")
            stops.append(stop)
            hits += [m.group(1) for m in (re.match(r"^@hit (.*)$", t) for t in out) if m]
            if "end" in stop:
                break
            if expr:
                shown.append(value(vek.ask(["x /d " + expr])[0]))
        diffs = comparestops(g["stops"], stops, access)
        if expr:
            want = [s["values"][0] for s in g["stops"] if "end" not in s]
            if want != shown:
                diffs.append("%s at the stops: gdb %s, vek %s" % (expr, want, shown))
        ghits = [h["value"] for h in g["hits"]]
        if ghits != hits:
            diffs.append("hits: gdb %s, vek %s" % (ghits or "none", hits or "none"))
        return diffs

    def quits(self, vek, g):
        """A go whose event's body quits: vek ends there, having printed
        what gdb's first stop shows."""
        out, ended = vek.finish(["go"])
        hits = [m.group(1) for m in (re.match(r"^@hit (.*)$", t) for t in out) if m]
        first = g["stops"][0] if g["stops"] else {"end": None}
        diffs = [] if ended else ["vek did not end at the body's quit: %s" % " ".join(out)[-500:]]
        if "end" in first:
            return diffs + ["gdb's run ended without a stop"]
        if hits != first["values"][:1]:
            diffs.append("hit: gdb %s, vek %s" % (first["values"][0], hits or "none"))
        return diffs

    def monitors(self, build, vek, g, path):
        try:
            with open(os.path.join(build.folder, path)) as f:
                kept = [t.strip() for t in f if t.strip()]
        except OSError:
            return ["no monitor file written"]
        if len(kept) != 1:
            return ["monitors kept: %s" % kept]
        m = re.match(r"^monit\s+(/\w\s+)?(.*)$", kept[0])
        got = value(vek.ask(["x " + m.group(2)])[0]) if m else "not a monitor: " + kept[0]
        want = g["values"][0]
        return [] if compare.same(want, got) else ["monitor %s: gdb %s, vek %s" % (kept[0], want, got)]

    def reloaded(self, build, row, g, vek, files, variant):
        """The events (or monitor) of a row loaded into a vek that did not
        make them, from the session or the written file."""
        at = place(self.markers, row.at)
        if variant == "editor":
            # the row's commands at its place, its events made by the editor
            goto(vek, at)
            out = vek.ask(files["editor"])
            return ["editor: %s: %s" % (c, " ".join(o)) for c, o in zip(files["editor"], out) if errors(o)] + \
                self.runs(build, vek, row, g)
        if variant == "session":
            out = vek.ask(["session /l " + files["ssn"]])
        else:
            out = vek.ask(["load prog.o", "input " + files["in"]])
        diffs = ["%s: %s" % (variant, " ".join(o)) for o in out if errors(o)]
        if row.check[0] == "monit":
            # the monitor is kept: at the row's place it shows gdb's value;
            # one that needs a frame is kept with the error monit gives
            # where there is none (before the run)
            diffs = [d for d in diffs if not re.search(r"Error: .*no frame defined", d)]
            for _ in range(at["pass"]):
                vek.ask(["go %s:%d" % (at["file"], at["line"])])
            path = "r%d.m2" % row.number
            vek.ask(["write /m " + path])
            return diffs + self.monitors(build, vek, g, path)
        # the events the save kept, each loaded as the same place (the
        # file or function that a loaded one names where the typed one
        # left it to the stop is the same event: its stops tell)
        unkept = files["unkept"][0 if variant == "session" else 1]
        made = [t for n, t in enumerate(files["listed"], 1) if n not in unkept]
        listed = [t for t in listevents(vek) if "no breakpoint" not in t] if unkept else listevents(vek)
        if [placeof(t) for t in listed] != [placeof(t) for t in made]:
            diffs.append("events: made %s; loaded %s" % (files["listed"], listed))
        if unkept and not made:
            # nothing kept, as the save said: the run has nothing to stop it
            return diffs
        # on to the row's place with the events switched off
        vek.ask(["break /S *"] + ["go %s:%d" % (at["file"], at["line"])] * at["pass"] + ["break /A *"])
        return diffs + self.runs(build, vek, row, g)

    def build(self, name, host_results, work):
        folder = os.path.join(work, name)
        os.makedirs(folder, exist_ok=True)
        for f in self.program:
            shutil.copy(os.path.join(self.folder, f), folder)
        r = compare.run([os.path.join(self.args.bin, "qvbuild")] + BUILDS[name] + ["-o", "prog.o"] + self.program,
                        cwd=folder)
        if r.returncode != 0:
            raise RuntimeError("qvbuild %s failed:\n%s" % (" ".join(BUILDS[name]), r.stdout))
        build = Build(name, folder, self.args.bin, self.program)
        direct, fresh = Vek(build), {"session": Vek(build), "write": Vek(build), "editor": Vek(build)}
        try:
            for row, g in zip(self.rows, host_results):
                if self.args.only and self.args.only not in row.id:
                    continue
                files = {}
                if g and "error" in g and row.check[0] != "lines":
                    self.note(name, "direct", row, ["gdb: " + g["error"]])
                    continue
                try:
                    self.note(name, "direct", row, self.direct(build, row, g, direct, files))
                except (RuntimeError, KeyError, ValueError) as e:
                    self.note(name, "direct", row, ["vek: %s" % str(e)[:1500]])
                    continue
                if row.check[0] in EVENTS + ("monit",) and not files.get("refused"):
                    variants = ("session", "write") if row.check[0] != "monit" else ("session",)
                    if row.check[0] in EVENTS and self.args.editor:
                        try:
                            files["editor"] = editorcommands(self.args.bin,
                                                             commands(build.vektext(row.vek, self.markers)))
                        except RuntimeError as e:
                            self.note(name, "editor", row, [str(e)])
                        if files.get("editor"):
                            variants += ("editor",)
                    for variant in variants:
                        try:
                            self.note(name, variant, row, self.reloaded(build, row, g, fresh[variant], files, variant))
                        except (RuntimeError, KeyError, ValueError) as e:
                            self.note(name, variant, row, ["vek: %s" % str(e)[:1500]])
        finally:
            direct.close()
            for v in fresh.values():
                v.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin")
    ap.add_argument("table")
    ap.add_argument("--builds", default="plain,opt")
    ap.add_argument("--known")
    ap.add_argument("--only")
    ap.add_argument("--editor", action="store_true")
    ap.add_argument("--sample", action="store_true")
    ap.add_argument("--keep")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()
    args.bin = os.path.abspath(args.bin)
    for tool in ("gdb", "cc"):
        if not shutil.which(tool):
            print("axes.py: %s is not installed" % tool)
            return 77
    table = os.path.abspath(args.table)
    folder = os.path.join(os.path.dirname(table), os.path.splitext(os.path.basename(table))[0])
    program, state, rows = readtable(table)
    if args.sample:
        rows = sample(rows)
    markers = readmarkers(folder, program)
    known = readknown(args.known) if args.known else []
    work = args.keep or tempfile.mkdtemp(prefix="axes.")
    os.makedirs(work, exist_ok=True)
    runner = Runner(args, folder, program, state, rows, markers)
    try:
        host = os.path.join(work, "host")
        os.makedirs(host, exist_ok=True)
        for f in program:
            shutil.copy(os.path.join(folder, f), host)
        r = compare.run(["cc", "-std=gnu89", "-fsigned-char", "-O0", "-g", "-w", "-o", "host"] + program, cwd=host)
        if r.returncode != 0:
            print("cc failed:\n" + r.stdout)
            return 2
        runner.startgdb(os.path.join(host, "host"), host)
        builds = [b for b in args.builds.split(",") if b]
        try:
            g = runner.gdbresults()
            for b in builds:
                runner.build(b, g, work)
        except (RuntimeError, subprocess.TimeoutExpired, OSError) as e:
            print("failed: %s" % e)
            return 2
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return report(runner, known, args.verbose)


def isknown(known, build, variant, rid):
    for b, v, i, why in known:
        if b in ("*", build) and (v == "*" or variant in v.split(",")) and i == rid:
            return why or "known"
    return None


def report(runner, known, verbose):
    bad, counts = 0, {}
    lines = []
    for (build, variant, rid), diffs in sorted(runner.results.items(), key=lambda kv: (kv[0][0], kv[0][1])):
        c = counts.setdefault((build, variant), [0, 0, 0, 0])  # rows, passed, known, failed
        c[0] += 1
        why = isknown(known, build, variant, rid)
        if not diffs:
            c[1] += 1
            if why:
                # a list that knows more than there is would let a fault come back unseen
                bad += 1
                lines.append("%s %s %s: passes, but is listed as known (%s): take it off the list" %
                             (build, variant, rid, why))
            continue
        if why:
            c[2] += 1
            if verbose:
                lines.append("%s %s %s (known: %s): %s" % (build, variant, rid, why, "; ".join(diffs)))
            continue
        c[3] += 1
        bad += 1
        lines.append("%s %s %s: %s" % (build, variant, rid, "; ".join(diffs)))
    for (build, variant), (n, ok, kn, failed) in sorted(counts.items()):
        print("%s (qvbuild %s), %s: rows %d, passed %d, failing as known %d, failed %d" %
              (build, " ".join(BUILDS[build]), variant, n, ok, kn, failed))
    for line in lines:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
