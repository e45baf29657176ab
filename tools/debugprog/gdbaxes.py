# Loaded by gdb (gdb -batch -nx -x gdbaxes.py host) for axes.py: runs the
# jobs of $AXES_IN (JSON) on a host -O0 -g build, each from a fresh run of
# the program stopped at its place, and writes one result per job to
# $AXES_OUT. A job:
#   at      {"file", "line", "pass"}: the run stops there first (the
#           pass-th time the line is reached)
#   pre     gdb commands run first (up: the frame the rest means)
#   kind    "value": "exprs", each printed (a scalar: its number; a pointer
#                    to data as null or not; a function as its name)
#           "lines": "location" (file:function or file:line), its first and last
#                    line
#           "update": "set" (an assignment), then the run goes on to
#                    "after" ({"file", "line", "pass"}) and reads "exprs"
#           "stops": the commands of "setup", then "count" times "run" (a
#                    gdb command), each stop recorded with "exprs" read
#                    there; with "onto": "statement" a watchpoint's stop
#                    after a change goes on to the next statement start, as
#                    vek's data-change event tests at statement starts
# Commands of a setup are gdb's, "wwatch EXPR" (a stop after each write of
# EXPR's object, whether the value changes or not), and "hit KIND LOCATION =>
# EXPR": a breakpoint (KIND break) or a watchpoint (watch, rwatch, awatch,
# wwatch) that never stops the run but records where it was reached and
# EXPR's value there. A stopping one may end with "if COND": it stops where
# COND holds and goes on elsewhere (as commands that end in continue where
# it does not). "goto KIND LOCATION => PLACE" (PLACE file:line): an event
# whose commands run to PLACE (vek's body "go PLACE"): where the run stands
# at the first instruction of a statement of PLACE's line, not yet run (a
# breakpoint's own place, the next instruction after a watchpoint's
# access), it stops there at once; else at the next arrival there. The
# places pending go at the end of each run command, as vek's stop points
# of a go do.
# A stop: {"function", "file", "line", "access"} (access: the line of the
# instruction before the pc, the one that made a watchpoint's access), with
# "entry" and "body" (the line gdb's breakpoint on the function takes) at
# a function's first instruction, "scope" where a watchpoint on a local
# ended with its block, and {"end": status} where the program ended.
import json
import os
import re

import gdb

jobs = json.load(open(os.environ["AXES_IN"]))
# software watchpoints: hardware ones are not there on every machine (a
# virtual one may have no debug registers), and the answer must not depend
# on it; reads (rwatch, awatch) are found by stepping (Access below)
for setting in ("width 0", "height 0", "pagination off", "confirm off", "can-use-hw-watchpoints 0"):
    gdb.execute("set " + setting)

SCALARS = (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR, gdb.TYPE_CODE_BOOL, gdb.TYPE_CODE_ENUM)
exited = {"status": None}
gdb.events.exited.connect(lambda e: exited.update(status=getattr(e, "exit_code", None)))
hits = []
scoped = {"ended": False}  # the last stop ended a watchpoint on a local with its block
# whether the last stop was a watchpoint's (gdb says so on the terminal, not
# in the text execute returns)
WATCHPOINTS = (gdb.BP_WATCHPOINT, gdb.BP_HARDWARE_WATCHPOINT)
watched = {"stop": False}
gdb.events.stop.connect(lambda e: watched.update(
    stop=isinstance(e, gdb.BreakpointEvent) and any(b.type in WATCHPOINTS for b in e.breakpoints)))


def watchpoints():
    return sum(1 for b in gdb.breakpoints() if b.type in WATCHPOINTS)


def scalar(v):
    t = v.type.strip_typedefs()
    if t.code == gdb.TYPE_CODE_FUNC:
        return "fn:" + str(gdb.block_for_pc(int(v.address)).function.name)
    if t.code == gdb.TYPE_CODE_FLT:
        # the exact value, compared by how vek shows it (compare.samefloat)
        try:
            return "flt:%r" % float(v)
        except gdb.error:
            return "error: " + str(v)
    try:
        n = int(v)
    except gdb.error:
        return "error: " + str(v)
    if t.code == gdb.TYPE_CODE_PTR:
        if n == 0:
            return "null"
        if t.target().strip_typedefs().code == gdb.TYPE_CODE_FUNC:
            block = gdb.block_for_pc(n)
            if block and block.function and int(block.function.value().address) == n:
                return "fn:" + block.function.name
        return "ptr"
    if t.code in SCALARS:
        return str(n)
    return str(v)


def value(expr):
    try:
        return scalar(gdb.parse_and_eval(expr))
    except gdb.error as e:
        return "error: " + str(e)


def alive():
    return gdb.selected_inferior().pid != 0


bodies = {}


def bodyline(frame):
    """The line of the address gdb's breakpoint on the frame's function
    takes (after the prologue)."""
    fn = frame.function()
    key = (fn.symtab.filename, fn.name)
    if key not in bodies:
        probe = gdb.Breakpoint("%s:%s" % (os.path.basename(fn.symtab.filename), fn.name), internal=True)
        locations = [loc.address for loc in probe.locations if loc.address is not None]
        probe.delete()
        bodies[key] = gdb.find_pc_line(locations[0]).line if locations else None
    return bodies[key]


def accessline(frame):
    """The line of the instruction before the frame's pc."""
    fn = frame.function()
    if not fn:
        return None
    start, pc = int(fn.value().address), frame.pc()
    if pc <= start:
        return None
    insns = frame.architecture().disassemble(start, pc - 1)
    before = [i["addr"] for i in insns if i["addr"] < pc]
    return gdb.find_pc_line(before[-1]).line if before else None


def here(exprs=()):
    if not alive():
        return {"end": exited["status"]}
    frame = gdb.selected_frame()
    sal = frame.find_sal()
    out = {"function": frame.name(), "file": os.path.basename(sal.symtab.filename) if sal.symtab else None,
           "line": sal.line, "access": accessline(frame), "values": [value(e) for e in exprs]}
    fn = frame.function()
    if fn and frame.pc() == int(fn.value().address):
        out["entry"], out["body"] = True, bodyline(frame)
    if scoped["ended"]:
        out["scope"] = True
        if not program(frame):
            out["outside"] = True  # main's own block has ended: the C library's code runs on to the end
    return out


class Hit(gdb.Breakpoint):
    """A breakpoint or watchpoint that records and goes on; with a place,
    one whose commands go there (see goto above)."""

    def __init__(self, location, kind, expr, place=None):
        if kind == "break":
            super().__init__(location, internal=True)
        else:
            wp = {"watch": gdb.WP_WRITE, "rwatch": gdb.WP_READ, "awatch": gdb.WP_ACCESS}[kind]
            super().__init__(location, gdb.BP_WATCHPOINT, wp, internal=True)
        self.expr, self.place = expr, place

    def stop(self):
        frame = gdb.selected_frame()
        if self.place:
            return Places.go(self.place, frame.pc())
        hits.append({"function": frame.name(), "value": value(self.expr) if self.expr else None})
        return False


class Places:
    """The places that goto events run to: where each statement of the
    place's line begins (a line-table entry of the line that follows one
    of another line: gcc's further entries of a statement's own line are
    points inside it), and the temporary breakpoints of those pending."""
    addresses = {}
    pending = {}       # place -> [breakpoints]
    stepping = set()   # the addresses pending while scan steps

    @staticmethod
    def of(place):
        if place not in Places.addresses:
            line = int(place.rpartition(":")[2])
            sal = gdb.decode_line(place)[1][0]
            entries = sorted(((e.pc, e.line) for e in sal.symtab.linetable()), key=lambda e: e[0])
            Places.addresses[place] = sorted({pc for k, (pc, n) in enumerate(entries)
                                              if n == line and (k == 0 or entries[k - 1][1] != line)})
        return Places.addresses[place]

    @staticmethod
    def go(place, pc):
        """True: the run stands at the place before its instruction ran
        (it stops now); else the place is pending."""
        if pc in Places.of(place):
            return True
        if place not in Places.pending:
            Places.stepping.update(Places.of(place))
            Places.pending[place] = [gdb.Breakpoint("*0x%x" % a, internal=True, temporary=True)
                                     for a in Places.of(place)]
        return False

    @staticmethod
    def drop():
        for bps in Places.pending.values():
            for b in bps:
                if b.is_valid():
                    b.delete()
        Places.pending.clear()
        Places.stepping.clear()


# ---- reads and writes found by stepping: what gdb's rwatch and awatch do
# with debug registers, from the operands of each x86-64 instruction

MEMORY = re.compile(r"^(-?(?:0x[0-9a-f]+|\d+))?\((%\w+)?(?:,(%\w+)(?:,(\d))?)?\)$")
WIDTHS = {"b": 1, "w": 2, "l": 4, "q": 8}


def operands(text):
    out, depth, cur = [], 0, ""
    for ch in text:
        depth += ch == "("
        depth -= ch == ")"
        if ch == "," and depth == 0:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


def regwidth(op):
    """The width of a register operand (%eax 4, %ax 2, %al 1, %rax 8)."""
    r = op[1:]
    if r in ("ax", "bx", "cx", "dx", "si", "di", "bp", "sp") or r[0] == "r" and r.endswith("w"):
        return 2
    if r.endswith("l") or len(r) == 2 and r.endswith("h") or r[0] == "r" and r.endswith("b"):
        return 1
    if r[0] == "e" or r[0] == "r" and r.endswith("d"):
        return 4
    return 8


def ssewidth(op):
    """The width of the memory operand of an instruction on an SSE register:
    a scalar float's (ss) 4, a scalar double's (sd) 8, the first of the two
    an instruction names being its memory operand's (cvtss2sd reads 4
    bytes); an integer converted from memory by its suffix; movd 4, movq
    8; a packed one 16."""
    if op.startswith("cvtsi2"):
        return WIDTHS.get(op[-1], 4)
    if op in ("movd", "movq"):
        return 4 if op == "movd" else 8
    m = re.search(r"s[sd]", op[1:])
    return 16 if not m else 4 if m.group(0) == "ss" else 8


def accesses(frame, insn):
    """(address, size, read, write) of the memory operand of an
    instruction."""
    asm = insn["asm"].split("#")[0].strip()
    words = asm.split(None, 1)
    if len(words) < 2:
        return []
    op, ops = words[0], operands(words[1])
    if op.startswith(("lea", "nop", "call", "j", "push", "pop", "ret", "leave")):
        return []
    out = []
    for i, o in enumerate(ops):
        m = MEMORY.match(o)
        if not m:
            continue
        disp = int(m.group(1), 0) if m.group(1) else 0
        base = (frame.pc() + insn["length"]) if m.group(2) == "%rip" else \
            int(frame.read_register(m.group(2)[1:])) if m.group(2) else 0
        index = int(frame.read_register(m.group(3)[1:])) * int(m.group(4) or 1) if m.group(3) else 0
        if any(x.startswith("%xmm") for x in ops):
            size = ssewidth(op)
        elif op.startswith(("movz", "movs")) and len(op) == 6:
            size = WIDTHS.get(op[4], 4)
        else:
            regs = [regwidth(x) for x in ops if x.startswith("%")]
            size = regs[0] if regs else WIDTHS.get(op[-1], 4)
        last = i == len(ops) - 1 and len(ops) > 1 or len(ops) == 1
        moves = op.startswith(("mov", "set", "stos"))
        reads = not last or not moves and not op.startswith("set")
        writes = last and not op.startswith(("cmp", "test", "bt"))
        out.append(((base + disp + index) & 0xFFFFFFFFFFFFFFFF, size, reads, writes))
    return out


class Access:
    """A read (rwatch), a write whether it changes the value or not
    (wwatch) or any access (awatch) of an object; stop: the run stops
    after it, else it is recorded as a hit."""
    watching = []

    def __init__(self, kind, location, expr, stop, cond=None, place=None):
        v = gdb.parse_and_eval(location)
        self.lo, self.hi = int(v.address), int(v.address) + v.type.sizeof
        self.kind, self.expr, self.stop, self.cond, self.place = kind, expr, stop, cond, place
        Access.watching.append(self)

    def stops(self):
        """Whether a stopping one stops at this access (its condition)."""
        return self.stop and (self.cond is None or value(self.cond) not in ("0", "false"))

    def matches(self, found):
        return any(a < self.hi and self.lo < a + n and
                   (w if self.kind == "wwatch" else r or self.kind == "awatch" and w) for a, n, r, w in found)


def program(frame):
    """Whether the frame runs the program's own code (not the C library's
    start-up and exit)."""
    fn = frame.function()
    return fn is not None and fn.symtab is not None and \
        fn.symtab.objfile.filename == gdb.current_progspace().filename


def scan():
    """Steps by instructions until an Access that stops matches (the
    program's code only: outside it the run continues)."""
    while alive():
        frame = gdb.selected_frame()
        if not program(frame):
            execute("continue")
            return
        insn = frame.architecture().disassemble(frame.pc())[0]
        found = accesses(frame, insn)
        execute("stepi")
        if not alive():
            return
        stop = False
        pc = gdb.selected_frame().pc()
        # the places pending before this access's commands ran
        arrived = pc in Places.stepping
        for a in Access.watching:
            if found and a.matches(found):
                if a.stop:
                    stop = stop or a.stops()
                    continue
                if a.place:
                    stop = Places.go(a.place, pc) or stop
                    continue
                f = gdb.selected_frame()
                hits.append({"function": f.name(), "value": value(a.expr) if a.expr else None})
        if stop or arrived:
            return


def execute(command):
    try:
        return gdb.execute(command, to_string=True)
    except gdb.error as e:
        return "error: " + str(e)


def startat(at):
    """A fresh run, stopped at the pass-th reaching of at's line."""
    if alive():
        execute("kill")
    execute("delete")
    for b in gdb.breakpoints():
        b.delete()
    Places.drop()
    del hits[:]
    del Access.watching[:]
    exited["status"] = None
    bp = gdb.Breakpoint("%s:%d" % (at["file"], at["line"]), internal=True)
    bp.ignore_count = at.get("pass", 1) - 1
    execute("run")
    bp.delete()
    if not alive():
        raise RuntimeError("the run ended before %s:%d" % (at["file"], at["line"]))


def runto(place):
    bp = gdb.Breakpoint("%s:%d" % (place["file"], place["line"]), internal=True)
    bp.ignore_count = place.get("pass", 1) - 1
    execute("continue")
    if bp.is_valid():
        bp.delete()


def function(location):
    """The symbol of FILE:NAME, a function of that file."""
    file, _, name = location.partition(":")
    fn = [s for s in gdb.lookup_static_symbols(name) + [gdb.lookup_global_symbol(name)]
          if s and s.symtab and os.path.basename(s.symtab.filename) == file]
    if not fn:
        raise RuntimeError("no function " + location)
    return fn[0]


def locationsof(location):
    """A location, or for lines:FILE:NAME the first address of each line of
    that function (its first instruction for the first)."""
    if not location.startswith("lines:"):
        return [location]
    fn = function(location[6:])
    block = gdb.block_for_pc(int(fn.value().address))
    first = {}
    for entry in fn.symtab.linetable():
        if block.start <= entry.pc < block.end and entry.line:
            first[entry.line] = min(first.get(entry.line, entry.pc), entry.pc)
    return ["*0x%x" % a for a in sorted(set(first.values()))]


def setup(command):
    if command.startswith("goto "):
        kind, rest = command[5:].split(" ", 1)
        location, _, place = rest.partition(" => ")
        if kind in ("rwatch", "awatch", "wwatch"):
            Access(kind, location.strip(), None, False, place=place.strip())
            return ""
        for s in locationsof(location.strip()):
            Hit(s, kind, None, place.strip())
        return ""
    if command.startswith("hit "):
        kind, rest = command[4:].split(" ", 1)
        location, _, expr = rest.partition(" => ")
        if kind in ("rwatch", "awatch", "wwatch"):
            Access(kind, location.strip(), expr.strip(), False)
            return ""
        for s in locationsof(location.strip()):
            Hit(s, kind, expr.strip())
        return ""
    verb, _, location = command.partition(" ")
    location, _, cond = location.partition(" if ")
    if verb in ("rwatch", "awatch", "wwatch"):
        Access(verb, location.strip(), None, True, cond.strip() or None)
        return ""
    if verb in ("break", "tbreak"):
        suffix = " if " + cond if cond else ""
        return "".join(execute("%s %s%s" % (verb, s, suffix)) for s in locationsof(location.strip()))
    return execute(command)


starts = {}


def ontostatement():
    """From a pc inside a line to the first instruction of a line-table
    entry the run reaches (a function's first one where the rest of the
    line calls it), a step at a time; a stop of the watchpoint or the end
    of its block on the way is the stop. The text gdb said, if any."""
    count = watchpoints()
    for _ in range(100000):
        if not alive():
            return ""
        frame = gdb.selected_frame()
        symtab = frame.find_sal().symtab
        if symtab is None:
            return ""
        if symtab.filename not in starts:
            starts[symtab.filename] = {e.pc for e in symtab.linetable() if e.line}
        if frame.pc() in starts[symtab.filename]:
            return ""
        watched["stop"] = False
        said = execute("stepi")
        if watched["stop"] or watchpoints() < count:
            return said
    return ""


def job(j):
    if j["kind"] == "none":
        return {}
    startat(j["at"])
    for c in j.get("pre", []):   # (the frame: up)
        execute(c)
    if j["kind"] == "value":
        return {"values": [value(e) for e in j["exprs"]]}
    if j["kind"] == "lines":
        location = j["location"]
        file, _, what = location.partition(":")
        if what.isdigit():
            return {"file": file, "first": int(what), "last": int(what)}
        fn = function(location)
        block = gdb.block_for_pc(int(fn.value().address))
        return {"file": file, "first": fn.line, "last": gdb.find_pc_line(block.end - 1).line}
    if j["kind"] == "update":
        out = execute("set var " + j["set"])
        runto(j["after"])
        return {"set": out.strip(), "stop": here(), "values": [value(e) for e in j["exprs"]]}
    if j["kind"] == "stops":
        said = [setup(c) for c in j["setup"]]
        stops = []
        for _ in range(j["count"]):
            watched["stop"] = False
            said = scan() if Access.watching and j["run"] == "continue" else execute(j["run"])
            if j.get("onto") == "statement" and watched["stop"] and "left the block" not in (said or ""):
                said = ontostatement() or said
            scoped["ended"] = "left the block" in (said or "")
            Places.drop()
            stops.append(here(j.get("exprs", [])))
            if "end" in stops[-1]:
                break
        return {"setup": said, "stops": stops, "hits": list(hits)}
    raise RuntimeError("unknown job kind " + j["kind"])


results = []
for j in jobs:
    try:
        results.append(job(j))
    except (RuntimeError, gdb.error, KeyError, ValueError) as e:
        results.append({"error": str(e)})
with open(os.environ["AXES_OUT"], "w") as f:
    json.dump(results, f)
