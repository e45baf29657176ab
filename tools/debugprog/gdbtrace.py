# Loaded by gdb (gdb -batch -nx -x gdbtrace.py host): steps a host -O0 -g
# build line by line (into calls) from main's first line until main has
# returned and writes every stop as JSON to $DEBUGPROG_OUT: the file and
# line, the call stack (functions and arguments), the leaves of every
# argument, local and global of the innermost frame and of every argument
# and local of each outer frame at its calling line (structures and arrays
# member by member, pointers as null / not null and one level of what they
# point to). The program runs once for each byte of $DEBUGPROG_FILLS
# (default 90,165), which fills the stack below main's frame and main's
# locals before the first step, and below the stack pointer at each call, so
# that runs with different fills tell which values were never written; the
# JSON holds one list of stops per run.
import json
import os

import gdb

out_path = os.environ["DEBUGPROG_OUT"]
fills = [int(x) for x in os.environ.get("DEBUGPROG_FILLS", "90,165").split(",")]
limit = int(os.environ.get("DEBUGPROG_STEPS", "20000"))

for setting in ("width 0", "height 0", "pagination off", "confirm off", "print frame-arguments all"):
    gdb.execute("set " + setting)

SCALARS = (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR, gdb.TYPE_CODE_BOOL, gdb.TYPE_CODE_ENUM)


def scalar(v):
    t = v.type.strip_typedefs()
    try:
        int(v)
    except gdb.error:
        return "unavailable"
    if t.code in (gdb.TYPE_CODE_PTR, gdb.TYPE_CODE_FUNC):
        return "null" if int(v) == 0 else "ptr"
    if t.code in SCALARS:
        return str(int(v))
    return str(v)


def leaves(path, v, out, deref=True):
    t = v.type.strip_typedefs()
    if t.code == gdb.TYPE_CODE_STRUCT or t.code == gdb.TYPE_CODE_UNION:
        for f in t.fields():
            if f.name:
                leaves(path + "." + f.name, v[f.name], out, deref)
    elif t.code == gdb.TYPE_CODE_ARRAY:
        lo, hi = t.range()
        for i in range(lo, hi + 1):
            leaves("%s[%d]" % (path, i), v[i], out, deref)
    elif t.code == gdb.TYPE_CODE_PTR:
        out.append((path, scalar(v)))
        target = t.target().strip_typedefs()
        if not deref or int(v) == 0 or target.code in (gdb.TYPE_CODE_VOID, gdb.TYPE_CODE_FUNC):
            return
        try:
            d = v.dereference()
            d.fetch_lazy()
            sub = []
            if target.code in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION):
                for f in target.fields():
                    if f.name:
                        leaves(path + "->" + f.name, d[f.name], sub, False)
            else:
                leaves("*" + path, d, sub, False)
            # what a pointer points to counts by value, not by address
            out.extend(l for l in sub if l[1] not in ("ptr", "null"))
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
    block = frame.block()
    while block and not block.is_global and not block.is_static:
        for sym in block:
            if not (sym.is_variable or sym.is_argument) or sym.name in seen:
                continue
            seen.add(sym.name)
            sub = []
            try:
                leaves(sym.name, sym.value(frame), sub)
            except gdb.error:
                continue
            out.append({"name": sym.name, "line": sym.line, "arg": sym.is_argument,
                        "static": sym.addr_class == gdb.SYMBOL_LOC_STATIC, "leaves": sub})
        if block.function:
            break
        block = block.superblock
    return out


def globalsof(frame):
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
                    leaves(sym.name, sym.value(), sub)
                except gdb.error:
                    continue
                out.extend(sub)
    return out


def trace(fill):
    """One run from main's first line to its end, the stack filled with fill."""
    gdb.execute("delete", to_string=True)
    gdb.execute("break main", to_string=True)
    gdb.execute("run", to_string=True)
    frame = gdb.selected_frame()
    sp = int(frame.read_register("sp"))
    fp = int(frame.read_register("fp"))
    inf = gdb.selected_inferior()
    if fp > sp:
        inf.write_memory(sp, bytes([fill]) * (fp - sp))
    for below in (65536, 16384, 4096, 1024):
        try:
            inf.write_memory(sp - below, bytes([fill]) * below)
            break
        except gdb.MemoryError:
            continue

    # A breakpoint at the first instruction of every function of the program
    # tells each call apart, also one that follows a return at the same depth
    # (f(1) + f(2)): the stop after it begins a new call.
    entries = set()
    block = frame.block()
    while block and not block.is_static:
        block = block.superblock
    for b in (block, block.global_block if block else None):
        for sym in b or []:
            if sym.is_function and sym.symtab and sym.symtab.filename == frame.find_sal().symtab.filename:
                entries.add(int(sym.value().address))
    gdb.execute("delete", to_string=True)
    for address in entries:
        gdb.Breakpoint("*0x%x" % address, internal=True)

    stops = []
    begins = False
    while len(stops) < limit:
        try:
            frame = gdb.selected_frame()
            sal = frame.find_sal()
        except gdb.error:
            break
        if not sal.symtab or not frame.name():
            break
        if frame.pc() in entries:
            begins = True
            # what earlier calls left below the stack pointer is not the new
            # frame's: its locals read the fill until written
            sp = int(frame.read_register("sp"))
            try:
                inf.write_memory(sp - 2048, bytes([fill]) * 2048)
            except gdb.MemoryError:
                pass
            try:
                gdb.execute("step", to_string=True)
            except gdb.error:
                break
            continue
        stack, outer, f = [], [], frame
        while f:
            if not f.name() or not f.find_sal().symtab:
                break
            stack.append({"function": f.name(), "args": frameargs(f)})
            if f != frame:
                outer.append({"function": f.name(), "line": f.find_sal().line, "locals": innermost(f)})
            if f.name() == "main":
                break
            f = f.older()
        if not stack or stack[-1]["function"] != "main":
            break  # main has returned
        stops.append({"file": os.path.basename(sal.symtab.filename), "line": sal.line, "stack": stack,
                      "locals": innermost(frame), "globals": globalsof(frame), "begins": begins,
                      "outer": outer})
        begins = False
        try:
            gdb.execute("step", to_string=True)
        except gdb.error:
            break
        if not gdb.selected_inferior().pid:
            break
    if gdb.selected_inferior().pid:
        gdb.execute("kill", to_string=True)
    return stops


with open(out_path, "w") as f:
    json.dump([trace(fill) for fill in fills], f)
