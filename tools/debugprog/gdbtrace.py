# Loaded by gdb (gdb -batch -nx -x gdbtrace.py host): steps a host -O0 -g
# build of the files $DEBUGPROG_FILES names (a JSON list of their names)
# line by line (into calls) from the first line of $DEBUGPROG_START
# (default main) until main has returned or $DEBUGPROG_STEPS stops were
# made, and writes every stop as JSON to $DEBUGPROG_OUT: the file and line,
# the line of the function's definition, the call stack (functions and
# arguments), the leaves of every argument, local and global of the
# innermost frame and of every argument and local of each outer frame at
# its calling line (structures and arrays member by member, pointers to
# data as null / not null and one level of what they point to, (*p)[i] of
# a pointer to an array, and through a pointer to a pointer one level
# further, unless it lies where the frame that held it has ended, with the
# global leaf it lies at where it does; pointers to functions as the
# function; an enumeration as its number and the name of the first
# enumerator of that value; with, for a union whose members lie otherwise
# on its bytes, each leaf's place in it), and the names of the innermost function's blocks that
# gdb does not see there ("No symbol": a block's variable outside it). A
# step into a function stops where gdb's
# step does: after its prologue, also in a function written on one line.
# While a call runs that returns a structure through a variable of its
# caller (gcc's return slot), that variable shows its value at the call,
# as C has it. The program runs once for each byte of $DEBUGPROG_FILLS
# (default 90,165), which fills the stack below the stack pointer at the
# first instruction of the first function (its frame and all below it)
# and at each call, and the variables of each block as a stop first finds
# the call in it, so that runs with different fills tell which values
# were never written; the JSON holds one list of stops per run.
import json
import os
import re

import gdb

out_path = os.environ["DEBUGPROG_OUT"]
fills = [int(x) for x in os.environ.get("DEBUGPROG_FILLS", "90,165").split(",")]
limit = int(os.environ.get("DEBUGPROG_STEPS", "20000"))
start = os.environ.get("DEBUGPROG_START", "main")
files = json.loads(os.environ.get("DEBUGPROG_FILES", "[]"))  # the program's source files, by their names

for setting in ("width 0", "height 0", "pagination off", "confirm off", "print frame-arguments all"):
    gdb.execute("set " + setting)

SCALARS = (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR, gdb.TYPE_CODE_BOOL, gdb.TYPE_CODE_ENUM)


def scalar(v):
    t = v.type.strip_typedefs()
    if t.code == gdb.TYPE_CODE_FLT:
        # the exact value, compared by how vek shows it (compare.samefloat)
        try:
            return "flt:%r" % float(v)
        except gdb.error:
            return "unavailable"
    try:
        int(v)
    except gdb.error:
        return "unavailable"
    if t.code in (gdb.TYPE_CODE_PTR, gdb.TYPE_CODE_FUNC):
        if int(v) == 0:
            return "null"
        if t.code == gdb.TYPE_CODE_PTR and t.target().strip_typedefs().code == gdb.TYPE_CODE_FUNC:
            # a pointer to a function: the function it points to
            block = gdb.block_for_pc(int(v))
            if block and block.function and int(block.function.value().address) == int(v):
                return "fn:" + block.function.name
        return "ptr:0x%x" % int(v)  # the address tells two fills apart; compared only as not null
    if t.code == gdb.TYPE_CODE_ENUM:
        # the number and the name of the first enumerator of that value
        # (none where no enumerator has it): vek shows the name, or the
        # number where there is none
        n = int(v)
        names = [f.name for f in t.fields() if f.enumval == n]
        return "enum:%d:%s" % (n, names[0] if names else "")
    if t.code in SCALARS:
        return str(int(v))
    return str(v)


# A pointer may keep the address of a local whose block or call has ended,
# and what lies there once a later call has laid its frame over it (its
# return address, its locals) is no value of the program's: gcc's build and
# ours lay their frames out differently. So the stack frame that holds a
# pointer's target when the pointer is first seen with that value (each
# call's frame told apart by its number) is kept, and where another call's
# frame, or none, holds it at a later stop, what it points to reads as
# never written. stack: the frames of the stop being read (innermost
# first: lowest address, the call's number), the end of main's frame, the
# numbers of the calls at each depth, the frame whose variables are being
# read, and (frame or "global", path) -> (pointer value, its frame then).
# the bytes below the stack pointer that a function calling none may use
# for its locals (x86-64)
RED_ZONE = 128
stack = {"frames": None, "frame": None, "high": None, "calls": {}, "scope": None, "seen": {},
         "globalat": {}, "aliases": None, "layout": None, "unions": set(), "loaded": None}


def frames():
    if stack["frames"] is None:
        out, f = [], stack["frame"]
        depth = depthof(f)
        while f and f.name():
            out.append((int(f.read_register("sp")), stack["calls"].get(depth, 0)))
            if f.name() == "main":
                break
            f, depth = f.older(), depth - 1
        stack["frames"] = out
    return stack["frames"]


def holder(address):
    """The frame (depth, call number) that holds a stack address, None
    below the innermost one; False for an address outside the stack."""
    if stack["frame"] is None or stack["high"] is None:
        return False
    fs = frames()
    if not fs or not fs[0][0] - (1 << 20) <= address < stack["high"]:
        return False
    for k, (sp, number) in enumerate(fs):
        top = fs[k + 1][0] if k + 1 < len(fs) else stack["high"]
        if sp - (RED_ZONE if k == 0 else 0) <= address < top:
            return (len(fs) - k, number)
    return None


def gone(path, address):
    """Whether the pointer at path points into the stack where another
    frame than the one that held its target when it took that value (or
    none) lies now."""
    now = holder(address)
    if now is False:
        return False
    key = (stack["scope"], path)
    value, then = stack["seen"].get(key, (None, None))
    if value != address:
        stack["seen"][key] = (address, now)
        then = now
    return now is None or now != then


def scoped(scope, f, *args):
    """f(*args) with the variables read those of scope."""
    saved, stack["scope"] = stack["scope"], scope
    try:
        return f(*args)
    finally:
        stack["scope"] = saved


def scalarsat(path, v, out):
    """(path, (address, size, kind)) of each scalar leaf of v, bit-fields
    passed by (they share their bytes)."""
    t = v.type.strip_typedefs()
    if t.code == gdb.TYPE_CODE_STRUCT or t.code == gdb.TYPE_CODE_UNION:
        for f in t.fields():
            if f.name and not f.bitsize:
                scalarsat(path + "." + f.name, v[f.name], out)
    elif t.code == gdb.TYPE_CODE_ARRAY:
        lo, hi = t.range()
        for i in range(lo, hi + 1):
            scalarsat("%s[%d]" % (path, i), v[i], out)
    elif v.address is not None:
        out.append((path, (int(v.address), t.sizeof, t.code)))


# the scalar leaves of the globals a stop's innermost frame sees, by
# address, per file's block (their addresses do not change)
globalblocks = {}


def globaladdresses(frame):
    try:
        block = frame.block()
    except RuntimeError:
        return {}
    while block and not block.is_static:
        block = block.superblock
    if not block:
        return {}
    if block.start not in globalblocks:
        at = {}
        for p, k in reversed(globalsof(frame, scalarsat)):
            at[k] = p  # where two leaves share a place, the first
        globalblocks[block.start] = at
    return globalblocks[block.start]


def aliased(path, d, fields=None):
    """Notes which leaves of what a pointer points to (d; its members
    when fields) lie at a global's leaf: calls made in another order may
    leave that global otherwise, and the leaf with it."""
    if stack["aliases"] is None or not stack["globalat"]:
        return
    sub = []
    if fields is None:
        scalarsat("*" + path, d, sub)
    else:
        for f in fields:
            if f.name and not f.bitsize:
                scalarsat(path + "->" + f.name, d[f.name], sub)
    stack["aliases"].update((p, stack["globalat"][k]) for p, k in sub if k in stack["globalat"])


def layoutkind(t, bitsize=0):
    """How a scalar leaf's bytes give its value, for the rule that reads a
    union's bytes in the target's order: "s" or "u" an integer, "f" a
    floating value; "x" where the target's type has another size or its
    value is no number both hosts share (a long, a pointer, an enum, a
    bool, a bit-field)."""
    t = t.strip_typedefs()
    if bitsize:
        return "x"
    if t.code == gdb.TYPE_CODE_FLT:
        return "f"
    if t.code in (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR) and t.sizeof in (1, 2, 4) or \
            t.code == gdb.TYPE_CODE_INT and t.sizeof == 8 and "long long" in str(t):
        return "s" if t.is_signed else "u"
    return "x"


def unionlayout(path, v, sep="."):
    """Notes (in stack["layout"]: leaf path -> [the union's path, offset,
    size, kind]) the scalar leaves of the union v whose members are
    named path + sep + member, where they lie on its bytes otherwise than
    all at offset 0 with one size: there the host's byte order and the
    target's give a member that the last store did not write whole other
    values. A union inside one so noted is part of it."""
    if stack["layout"] is None or v.address is None or path in stack["unions"]:
        return
    out, base = [], int(v.address)

    def walk(p, x, bitsize=0):
        t = x.type.strip_typedefs()
        if t.code in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION):
            for f in t.fields():
                if f.name:
                    walk(p + ("." if p != path else sep) + f.name, x[f.name], f.bitsize)
        elif t.code == gdb.TYPE_CODE_ARRAY:
            lo, hi = t.range()
            for i in range(lo, hi + 1):
                walk("%s[%d]" % (member(p), i), x[i])
        else:
            out.append((p, int(x.address) - base if x.address is not None else 0, t.sizeof, layoutkind(t, bitsize)))
    walk(path, v)
    if any(p in stack["layout"] for p, _, _, _ in out) or \
            all(o == 0 and n == out[0][2] and k in "suf" for _, o, n, k in out):
        return
    stack["unions"].add(path)
    stack["layout"].update((p, [path, o, n, k]) for p, o, n, k in out)


def member(path):
    """path made an operand of a member's or an element's suffix: a
    dereference in parentheses ((*p)[1], (*pp)->a)."""
    return "(%s)" % path if path.startswith("*") else path


def leaves(path, v, out, deref=True):
    t = v.type.strip_typedefs()
    if t.code == gdb.TYPE_CODE_UNION:
        unionlayout(path, v)
    if t.code == gdb.TYPE_CODE_STRUCT or t.code == gdb.TYPE_CODE_UNION:
        for f in t.fields():
            if f.name:
                leaves(member(path) + "." + f.name, v[f.name], out, deref)
    elif t.code == gdb.TYPE_CODE_ARRAY:
        lo, hi = t.range()
        for i in range(lo, hi + 1):
            leaves("%s[%d]" % (member(path), i), v[i], out, deref)
    elif t.code == gdb.TYPE_CODE_PTR:
        out.append((path, scalar(v)))
        target = t.target().strip_typedefs()
        if not deref or int(v) == 0 or target.code in (gdb.TYPE_CODE_VOID, gdb.TYPE_CODE_FUNC):
            return
        try:
            d = v.dereference()
            d.fetch_lazy()
            sub = []
            dangling = gone(path, int(v))
            if target.code in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION):
                if target.code == gdb.TYPE_CODE_UNION:
                    unionlayout(member(path), d, "->")
                for f in target.fields():
                    if f.name:
                        leaves(member(path) + "->" + f.name, d[f.name], sub, False)
                aliased(path, d, target.fields())
            elif target.code == gdb.TYPE_CODE_ARRAY:
                # what a pointer to an array points to is (*p)[i], not *p[i]
                leaves("*" + path, d, sub, False)
                aliased(path, d)
            elif target.code == gdb.TYPE_CODE_PTR:
                # a pointer to a pointer: what the pointer it points to
                # points to, one level further
                leaves("*" + path, d, sub, True)
                aliased(path, d)
            else:
                leaves("*" + path, d, sub, False)
                aliased(path, d)
            # what a pointer points to counts by value, not by address
            out.extend((p, None) if dangling else (p, x) for p, x in sub if x != "null" and not x.startswith("ptr:"))
        except gdb.error:
            pass  # points nowhere readable (never written)
    else:
        out.append((path, scalar(v)))


def frameargs(frame):
    args = []
    try:
        block = frame.block()
    except RuntimeError:
        return args
    while block and not block.function:
        block = block.superblock
    if not block:
        return args
    for sym in block:
        if sym.is_argument:
            sub = []
            leaves(sym.name, sym.value(frame), sub, False)
            args.append((sym.name, sub))
    return args


def innermost(frame):
    """(name, declared line, leaves) of the arguments and locals in scope."""
    seen, out = set(), []
    depth = depthof(frame)
    scope = (depth, stack["calls"].get(depth, 0))
    block = frame.block()
    while block and not block.is_global and not block.is_static:
        for sym in block:
            if not (sym.is_variable or sym.is_argument) or sym.name in seen:
                continue
            seen.add(sym.name)
            sub = []
            stack["aliases"], stack["layout"], stack["unions"] = {}, {}, set()
            try:
                scoped(scope, leaves, sym.name, sym.value(frame), sub)
            except gdb.error:
                continue
            finally:
                aliases, stack["aliases"] = stack["aliases"], None
                layout, stack["layout"] = stack["layout"], None
            out.append({"name": sym.name, "line": sym.line, "arg": sym.is_argument,
                        "static": sym.addr_class == gdb.SYMBOL_LOC_STATIC, "leaves": sub})
            if aliases:
                out[-1]["aliases"] = aliases
            if layout:
                out[-1]["layout"] = layout
        if block.function:
            break
        block = block.superblock
    return out


def fillentered(frame, fill, entered, begins):
    """Fills the locals of each block of frame that the last stop of this
    call was not in (entered: depth -> (call number, its blocks then)), or
    of all its blocks where the stop begins the call: C gives a block's
    variable no value until it is written, and gcc may give it the slot of
    an earlier block's variable, whose value it would show. A call the
    trace did not see begin (main's, below the start function) is left as
    it is."""
    depth = depthof(frame)
    number = stack["calls"].get(depth, 0)
    chain, block = [], frame.block()
    while block and not block.is_global and not block.is_static:
        chain.append(block)
        if block.function:
            break
        block = block.superblock
    then = entered.get(depth, (None, set()))
    old = set() if begins else then[1] if then[0] == number else {b.start for b in chain}
    entered[depth] = (number, {b.start for b in chain})
    inf = gdb.selected_inferior()
    for b in chain:
        if b.start in old:
            continue
        for sym in b:
            if not sym.is_variable or sym.is_argument or sym.addr_class == gdb.SYMBOL_LOC_STATIC:
                continue
            try:
                v = sym.value(frame)
                if v.address is not None:
                    inf.write_memory(int(v.address), bytes([fill]) * v.type.sizeof)
            except (gdb.error, gdb.MemoryError):
                continue


declared = {}  # a function's first address -> the names of every block of it


def unseen(frame, seen):
    """The names declared in a block of the frame's function that C does
    not see at its stop (a block's variable outside the block): gdb says
    "No symbol" for each."""
    fn = frame.function()
    if not fn:
        return []
    start = int(fn.value().address)
    if start not in declared:
        names, end = set(), gdb.block_for_pc(start).end
        for entry in fn.symtab.linetable():
            if not start <= entry.pc < end:
                continue
            block = gdb.block_for_pc(entry.pc)
            while block and not block.is_static and not block.is_global:
                names.update(sym.name for sym in block if sym.is_variable or sym.is_argument)
                if block.function:
                    break
                block = block.superblock
        declared[start] = names
    out = []
    for name in sorted(declared[start] - seen):
        try:
            gdb.parse_and_eval(name)
        except gdb.error as e:
            if "No symbol" in str(e):
                out.append(name)
    return out


def depthof(frame):
    """The number of frames from main's to this one."""
    n = 1
    while frame and frame.name() != "main":
        frame, n = frame.older(), n + 1
    return n


def returnslot(frame):
    """At the first instruction of a function that returns a structure in
    memory (x86-64: larger than 16 bytes, its address in rdi), the variable
    of the caller that gcc gave the callee as the return slot, and its
    leaves at the call: (name, leaves) or None. gcc writes the result
    through the slot before the callee returns, where C assigns the
    variable only once the call has returned (and vek's code too)."""
    t = frame.function().type.target().strip_typedefs()
    if t.code not in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION) or t.sizeof <= 16 or \
            frame.architecture().name() != "i386:x86-64":
        return None
    slot, caller = int(frame.read_register("rdi")), frame.older()
    try:
        block = caller.block()
    except RuntimeError:
        return None
    while block and not block.is_global and not block.is_static:
        for sym in block:
            if sym.is_variable and sym.addr_class != gdb.SYMBOL_LOC_STATIC:
                v = sym.value(caller)
                if v.address is not None and int(v.address) <= slot < int(v.address) + v.type.sizeof:
                    sub = []
                    depth = depthof(caller)
                    scoped((depth, stack["calls"].get(depth, 0)), leaves, sym.name, v, sub)
                    return sym.name, sub
        if block.function:
            break
        block = block.superblock
    return None


def globalsof(frame, walk=None):
    out, seen = [], set()
    block = frame.block()
    while block and not block.is_static:
        block = block.superblock
    for b in (block, block.global_block if block else None):
        if not b:
            continue
        for sym in b:
            if sym.is_variable and sym.name not in seen:
                seen.add(sym.name)
                sub = []
                try:
                    if walk:
                        walk(sym.name, sym.value(), sub)
                    else:
                        scoped("global", leaves, sym.name, sym.value(), sub)
                except gdb.error:
                    continue
                out.extend(sub)
    return out


def programfunctions():
    """(file, symbol) of each function defined in the program's files (a
    static function of one name in two files twice)."""
    out = []
    for file in files:
        try:
            sals = gdb.decode_line("%s:1" % file)[1] or []
        except gdb.error:
            continue
        for sal in sals[:1]:
            for block in (sal.symtab.static_block(), sal.symtab.global_block()):
                for sym in block:
                    if sym.is_function and sym.symtab and os.path.basename(sym.symtab.filename) == file:
                        out.append((file, sym))
    return out


def fillbelow(inf, frame, fill):
    """Fills as much of the stack below frame's stack pointer as is mapped,
    up to 64 KB."""
    sp = int(frame.read_register("sp"))
    for below in (65536, 16384, 4096, 1024):
        try:
            inf.write_memory(sp - below, bytes([fill]) * below)
            return
        except gdb.MemoryError:
            continue


def trace(fill):
    """One run from main's first line to its end, the stack filled with fill."""
    gdb.execute("delete", to_string=True)
    # The fill goes below the stack pointer at the start function's first
    # instruction, where nothing there is live yet: after its prologue the
    # 128 bytes below it (x86-64's red zone) may already hold what a
    # function that calls none keeps there (csmith's func_1 its result's
    # address), and its locals lie below the first stack pointer anyway.
    gdb.execute("break *" + start, to_string=True)
    linked = int(gdb.parse_and_eval("&" + start)) if stack["loaded"] is None else None
    gdb.execute("run", to_string=True)
    frame = gdb.selected_frame()
    if linked is not None:
        # a stop's address is told as the file's line table has it (the
        # program is loaded elsewhere than it is linked)
        stack["loaded"] = int(gdb.parse_and_eval("&" + start)) - linked
    inf = gdb.selected_inferior()
    fillbelow(inf, frame, fill)
    gdb.execute("delete", to_string=True)
    gdb.execute("break " + start, to_string=True)
    gdb.execute("continue", to_string=True)
    frame = gdb.selected_frame()

    # A breakpoint at the first instruction of every function of the program
    # tells each call apart, also one that follows a return at the same depth
    # (f(1) + f(2)): the stop after it begins a new call.
    entries = {}  # address -> file
    for file, sym in programfunctions():
        entries[int(sym.value().address)] = file
    # where gdb's step into each function stops: after its prologue, where
    # a breakpoint on its name goes (a step from the first instruction
    # would pass a function written on one line by)
    bodies = {}
    for address, file in entries.items():
        probe = gdb.Breakpoint("%s:%s" % (file, gdb.block_for_pc(address).function.name), internal=True)
        locations = [loc.address for loc in probe.locations if loc.address is not None]
        bodies[address] = locations[0] if len(locations) == 1 else address
        probe.delete()
    gdb.execute("delete", to_string=True)
    # (internal breakpoints, which delete leaves: the run deletes them at its end)
    marks = [gdb.Breakpoint("*0x%x" % address, internal=True) for address in entries]
    # the stack's end: main's frame
    f = frame
    while f.older() and f.name() != "main":
        f = f.older()
    stack.update(frame=None, frames=None, high=int(f.read_register("fp")) + 16, calls={}, seen={})
    number = 0

    stops = []
    begins = False
    slots = {}  # depth of a call -> the caller's variable that is its return slot, as it was at the call
    entered = {}  # depth of a call -> (its number, the blocks its last stop was in)
    while len(stops) < limit:
        try:
            frame = gdb.selected_frame()
            sal = frame.find_sal()
        except gdb.error:
            break
        if not sal.symtab or not frame.name():
            break
        stack.update(frame=frame, frames=None, globalat=globaladdresses(frame))
        if frame.pc() in entries and not begins:
            begins = True
            # what earlier calls left below the stack pointer is not the new
            # frame's: its locals read the fill until written (all of them,
            # also those of a frame of some kilobytes)
            fillbelow(inf, frame, fill)
            depth = depthof(frame)
            number += 1
            stack["calls"][depth] = number
            stack["frames"] = None
            slots.pop(depth, None)
            slot = returnslot(frame)
            if slot:
                slots[depth] = slot
            if bodies[frame.pc()] != frame.pc():
                gdb.Breakpoint("*0x%x" % bodies[frame.pc()], internal=True, temporary=True)
                try:
                    gdb.execute("continue", to_string=True)
                except gdb.error:
                    break
                continue
        fillentered(frame, fill, entered, begins)
        calls, outer, f = [], [], frame
        depth = depthof(frame)
        for d in [d for d in slots if d > depth]:
            del slots[d]  # that call has returned
        while f:
            if not f.name() or not f.find_sal().symtab:
                break
            calls.append({"function": f.name(), "args": frameargs(f)})
            if f != frame:
                variables = innermost(f)
                # the variable the running call returns into: its value at the call
                slot = slots.get(depth - len(calls) + 2)
                for var in variables:
                    if slot and var["name"] == slot[0]:
                        var["leaves"] = slot[1]
                outer.append({"function": f.name(), "file": os.path.basename(f.find_sal().symtab.filename),
                              "line": f.find_sal().line, "locals": variables})
            if f.name() == "main":
                break
            f = f.older()
        if not calls or calls[-1]["function"] != "main":
            break  # main has returned
        variables = innermost(frame)
        stack["layout"], stack["unions"] = {}, set()
        try:
            gleaves = globalsof(frame)
        finally:
            glayout, stack["layout"] = stack["layout"], None
        stops.append({"file": os.path.basename(sal.symtab.filename), "line": sal.line, "pc": frame.pc() - stack["loaded"],
                      "stack": calls, "defined": frame.function().line,
                      "locals": variables, "globals": gleaves, "begins": begins,
                      "outer": outer, "unseen": unseen(frame, set(v["name"] for v in variables))})
        if glayout:
            stops[-1]["layout"] = glayout
        begins = False
        try:
            gdb.execute("step", to_string=True)
        except gdb.error:
            break
        if not gdb.selected_inferior().pid:
            break
    if gdb.selected_inferior().pid:
        gdb.execute("kill", to_string=True)
    for b in marks + [b for b in gdb.breakpoints() if b.temporary]:
        if b.is_valid():
            b.delete()
    return stops


with open(out_path, "w") as f:
    json.dump([trace(fill) for fill in fills], f)
