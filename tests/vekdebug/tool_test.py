#!/usr/bin/env python3
"""Parts of the every-line comparison (tools/debugprog) on fixed inputs:
- a batch of commands larger than the pipes to vek and back is answered
  (it was written whole before the answers were read: both pipes filled);
- a vek session that ends early (a crash, the watchdog's kill) is reported
  with why and what vek printed last, whether it ended between two batches
  of commands (the next batch finds no reader) or while it answered one (a
  shell script stands in for vek);
- calls that one line makes are put in gdb's order also where the traces
  begin in a function called by main (a csmith program's func_1) and run
  on back into main;
- where the calls of one line are made in the other order, a global that
  a call does not change is expected as the calls made before it left it;
- a global is compared as vek shows it named with its file where vek, but
  not gdb, has a local of its name in scope;
- where both traces were cut inside the first call of a line, which never
  returns, gdb's calls of that line that vek had not made yet are left
  out;
- gdb's trace from a function that keeps its result's address below the
  stack pointer runs (the fill before the first step overwrote it);
- a large frame's locals read as never written until written, also where
  an earlier call left values there;
- a float or double is compared as a value, vek's text against what x's
  display rule gives for gdb's exact value (-0.0 is not 0.0, any NaN is a
  NaN), and gdb's leaves of them are those exact values;
- the writes of an int that gdb finds by stepping are not a float's or a
  double's store beside it (an SSE store's width is the float's);
- a data breakpoint's stop after the second of two word stores one right
  after the other on one line is the same write as the stop before;
- a known list that knows more differences than a run finds fails it;
- a function's body on the line after its declarator is not a later line
  of the declarator;
- csmith programs: the floating wrappers written out as functions, a
  floating variable's bytes hashed as the target stores them, a floating
  constant beyond an integer's range written as the value gcc gives it;
- no generated statement reads fsc beside a call of ffun, which changes it;
- an enumeration is compared by the name of its value's first enumerator
  (the number where none has it), what a pointer to an array points to
  as (*p)[i], through a pointer to a pointer one level further, and a
  pointer to a function that stack shows as an address by the function
  funcs /v lists there;
- a union whose members lie otherwise on its bytes is compared by its
  bytes in each host's order (stores of any order, partly overwritten),
  and a leaf vek reads wrong is still a difference;
- the line shapes where gcc's lines part from ours by rule: an inner if's
  jump under an if tested with &&, a recursion's closing brace where the
  call returns to the start of its line, a macro of several statements on
  one line;
- the generator writes each shape of the other kinds of value;
- no data event watches a leaf of a union whose members lie otherwise on
  its bytes."""
import os
import re
import shlex
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "debugprog"))
import compare  # noqa: E402

# (script, wait for its end before the second batch, what the error must hold)
CASES = [
    ("read a; read b; echo answer; echo @@1.0; echo dying words; exit 3", True,
     ["at print x", "exit status 3", "answer", "dying words"]),
    ("read a; read b; echo answer; echo @@1.0; read c; echo half an answer; kill -9 $$", False,
     ["at print x", "killed by signal 9", "answer", "half an answer"]),
]

failed = 0
work = tempfile.mkdtemp(prefix="sessionend.")
try:
    for script, wait, expected in CASES:
        vek = compare.Vek("sh", script, work)
        try:
            first = vek.ask(["step"])
            if wait:
                vek.p.wait()
            vek.ask(["print x"])
            error = "no error (first batch %r)" % first
        except Exception as e:  # noqa: BLE001 - any other error is the fault shown
            error = "%s: %s" % (type(e).__name__, e)
        finally:
            vek.close()
        missing = [x for x in expected if x not in error]
        if not error.startswith("RuntimeError") or missing:
            print("FAIL %r: %s (missing %s)" % (script, error, missing))
            failed += 1
    # a batch of commands larger than the pipes, whose answers are larger
    # still: the stand-in answers each line with four copies of it
    vek = compare.Vek("sh", "exec sed -u " + shlex.quote(r's/^mess "\(@@[0-9.]*\)\\n"$/\1/;t;p;p;p'), work, seconds=120)
    try:
        commands = ["print /x a_rather_long_expression_%d + another_operand" % i for i in range(3000)]
        answers = vek.ask(commands)
        if answers != [[c] * 4 for c in commands]:
            print("FAIL a large batch: the answers differ")
            failed += 1
    except RuntimeError as e:
        print("FAIL a large batch: %s" % str(e)[:200])
        failed += 1
    finally:
        vek.close()
finally:
    shutil.rmtree(work, ignore_errors=True)


def stop(line, *functions, begins=False):
    """A stop on line in the first of functions, called by the others;
    gdb's arguments are leaves, vek's values."""
    return {"line": line, "begins": begins, "entry": begins,
            "stack": [{"function": f, "args": []} for f in functions]}


# func_1 (called by main) calls b, then a on line 10; ours a, then b; both
# traces go on back into main
g = [stop(10, "func_1", "main"), stop(20, "b", "func_1", "main", begins=True), stop(21, "b", "func_1", "main"),
     stop(30, "a", "func_1", "main", begins=True), stop(31, "a", "func_1", "main"), stop(11, "func_1", "main"),
     stop(5, "main")]
v = [stop(10, "func_1", "main"), stop(29, "a", "func_1", "main", begins=True), stop(30, "a", "func_1", "main"),
     stop(31, "a", "func_1", "main"), stop(19, "b", "func_1", "main", begins=True), stop(20, "b", "func_1", "main"),
     stop(21, "b", "func_1", "main"), stop(11, "func_1", "main"), stop(5, "main")]
compare.numbercalls(g, lambda s: s["begins"])
compare.numbercalls(v, lambda s: s["entry"])
lines = [s["line"] for s in compare.inorder(g, [s for s in v if not s["entry"]])[1]]
if lines != [10, 20, 21, 30, 31, 11, 5]:
    print("FAIL calls of one line in gdb's order: %s" % lines)
    failed += 1

# the same line where both traces were cut at their bound inside a, which
# never returns: gdb called b first, vek had not called b yet when its
# trace ended, and what is left to compare is a's stops in both
g = [stop(10, "func_1", "main"), stop(20, "b", "func_1", "main", begins=True), stop(21, "b", "func_1", "main"),
     stop(30, "a", "func_1", "main", begins=True), stop(31, "a", "func_1", "main"), stop(32, "a", "func_1", "main")]
v = [stop(10, "func_1", "main"), stop(29, "a", "func_1", "main", begins=True), stop(30, "a", "func_1", "main"),
     stop(31, "a", "func_1", "main"), stop(32, "a", "func_1", "main")]
compare.numbercalls(g, lambda s: s["begins"])
compare.numbercalls(v, lambda s: s["entry"])
g, v = compare.inorder(g, [s for s in v if not s["entry"]], True)
if [s["line"] for s in g] != [10, 30, 31, 32] or [s["line"] for s in v] != [10, 30, 31, 32]:
    print("FAIL calls of one line where the first never returns: gdb %s, vek %s" %
          ([s["line"] for s in g], [s["line"] for s in v]))
    failed += 1

# after a return only the call's end runs: gdb's stop on another return's
# line there (gcc's jump to the function's end) is dropped, the closing '}',
# a call the return makes and a new call of the function are kept
SOURCE = {1: "int f(int a)", 2: "{", 3: "    if (a)", 4: "        return g(a);", 5: "    return 0;", 6: "}"}
g = [stop(3, "f", "main"), stop(4, "f", "main"), stop(5, "f", "main"), stop(6, "f", "main"),
     stop(5, "f", "main"), stop(9, "g", "f", "main", begins=True), stop(4, "f", "main"),
     stop(5, "f", "main", begins=True)]
dropped = [g.index(s) for s in compare.returnjumps(g, lambda s: SOURCE.get(s["line"], ""))]
if dropped != [2]:
    print("FAIL a return's jump on another return's line: dropped stops %s (want [2])" % dropped)
    failed += 1


def onhost(name, text, use):
    """use(folder) where a C file is built for the host as folder/prog;
    None where gdb or cc is not installed."""
    work = tempfile.mkdtemp(prefix="onhost.")
    try:
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
        if not (shutil.which("gdb") and shutil.which("cc")) or \
                compare.run(["cc", "-O0", "-g", "-o", "prog", name], cwd=work).returncode != 0:
            return None
        return use(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def hosttrace(name, text, start):
    """gdb's stops (40 at most) of a C file built for the host from start's
    first line; None where gdb or cc is not installed."""
    return onhost(name, text, lambda work: compare.gdbstops(os.path.join(work, "prog"), work, [name], start, 40))


# gdb's trace from the first line of a function that calls none and keeps
# its result's address in the 128 bytes below the stack pointer (x86-64's
# red zone): the fill before the first step must not overwrite it (the
# program crashed at the first store through it)
stops = hosttrace("leaf.c", "struct big { int a, b, c, d, e; };\n"
                            "struct big leaf(void)\n"
                            "{\n"
                            "    struct big r;\n"
                            "    r.a = 1;\n"
                            "    r.e = 5;\n"
                            "    return r;\n"
                            "}\n"
                            "int main(void) { struct big x = leaf(); return x.e; }\n", "leaf")
if stops is not None:
    lines = [s["line"] for s in stops]
    if lines[:4] != [5, 6, 7, 8] or 9 not in lines:
        print("FAIL gdb's trace from a function keeping its result's address below the stack pointer: %s" % lines)
        failed += 1

# a call whose frame is larger than a few kilobytes, after a call that
# wrote 6 all over that stack: in gdb's trace its locals are never written
# (None) until the program writes them, not the 6 the earlier call left
stops = hosttrace("big.c", "int g;\n"
                           "void writer(void)\n"
                           "{\n"
                           "    int big[3000];\n"
                           "    int i;\n"
                           "    for (i = 0; i < 3000; i++) big[i] = 6;\n"
                           "    g = big[5];\n"
                           "}\n"
                           "int reader(void)\n"
                           "{\n"
                           "    int pad[1500];\n"
                           "    int x[2];\n"
                           "    pad[0] = 1;\n"
                           "    x[0] = 2;\n"
                           "    return x[0] + pad[0];\n"
                           "}\n"
                           "int main(void) { writer(); return reader(); }\n", "main")
if stops is not None:
    shown = [(s["line"], p, x) for s in stops if s["stack"][0]["function"] == "reader"
             for var in s["locals"] for p, x in var["leaves"] if x is not None]
    if not stops or shown != [(14, "pad[0]", "1"), (15, "pad[0]", "1"), (15, "x[0]", "2"),
                              (16, "pad[0]", "1"), (16, "x[0]", "2")]:
        print("FAIL a large frame's locals before they are written: %s" % shown[:6])
        failed += 1

# what a pointer of an outer frame points to, named as the global leaf it
# lies at (none for a local's): the rule "call order" expects it as it
# expects that global
stops = hosttrace("at.c", "struct s { int a; short b; };\n"
                          "int x[3];\n"
                          "struct s gs;\n"
                          "static int y;\n"
                          "void f(void)\n"
                          "{\n"
                          "    y = 1;\n"
                          "}\n"
                          "int main(void)\n"
                          "{\n"
                          "    int loc = 0, *l = &loc, *p = &x[1], *r = &y;\n"
                          "    struct s *q = &gs;\n"
                          "    f();\n"
                          "    return loc;\n"
                          "}\n", "main")
if stops is not None:
    at = [{var["name"]: var.get("aliases") for var in s["outer"][0]["locals"]} for s in stops
          if s["stack"][0]["function"] == "f"]
    if not at or at[0] != {"loc": None, "l": None, "p": {"*p": "x[1]"}, "r": {"*r": "y"},
                           "q": {"q->a": "gs.a", "q->b": "gs.b"}}:
        print("FAIL the global leaves an outer frame's pointers point to: %s" % at[:1])
        failed += 1

# gdb shows no local gv at the stop (gcc's scope of the block that declares
# it ends before its last line's code), so its gv is the global; vek, asked
# for both, shows the local as gv and the global as f.c:gv
g = {"file": "f.c", "line": 7, "stack": [{"function": "f", "args": []}], "locals": [], "outer": [],
     "globals": [["gv", "9"]]}
v = {"stack": [{"function": "f", "args": []}], "outer": [{}],
     "values": {"gv": ["value", "-5"], "f.c:gv": ["value", "9"]}}
report = compare.Report()
compare.comparestop(report, "plain", "hidden", g, v, False)
if report.diffs:
    print("FAIL a global hidden only in vek's scope: %s" % report.examples)
    failed += 1
# the calls of one line in the other order: gdb calls b, then a; vek a,
# then b. (what, gdb's and vek's stops as (line, function, begins, x),
# differences wanted)
# - b sets x from 1 to 2, and a sees 2 in gdb's order: a's stops expect x as
#   vek's order leaves it (1), b's as gdb's (it changes x itself); a wrong x
#   in a is still a difference;
# - neither changes x and the statement stores 5 into it after both: the
#   value at the stop after the calls is the store's, not one the last call
#   left, and a sees 1 in either order.
ORDERS = [
    ("b changes x, a sees 1", [(10, "func_1", 0, "1"), (20, "b", 1, "1"), (21, "b", 0, "2"), (30, "a", 1, "2"),
                               (31, "a", 0, "2"), (11, "func_1", 0, "2")],
     [(10, "func_1", 0, "1"), (30, "a", 1, "1"), (31, "a", 0, "1"), (20, "b", 1, "1"), (21, "b", 0, "2"),
      (11, "func_1", 0, "2")], 0),
    ("b changes x, a sees 2", [(10, "func_1", 0, "1"), (20, "b", 1, "1"), (21, "b", 0, "2"), (30, "a", 1, "2"),
                               (31, "a", 0, "2"), (11, "func_1", 0, "2")],
     [(10, "func_1", 0, "1"), (30, "a", 1, "2"), (31, "a", 0, "2"), (20, "b", 1, "1"), (21, "b", 0, "2"),
      (11, "func_1", 0, "2")], 2),
    ("a store after both calls", [(10, "func_1", 0, "1"), (20, "b", 1, "1"), (30, "a", 1, "1"),
                                  (11, "func_1", 0, "5")],
     [(10, "func_1", 0, "1"), (30, "a", 1, "1"), (20, "b", 1, "1"), (11, "func_1", 0, "5")], 0),
]
# the same with func_1's local p = &x, read as *p in its frame at a's stops
ORDERS += [(what + ", through func_1's pointer", gs, vs, 2 * want, True) for what, gs, vs, want in ORDERS[:2]]


def valued(line, function, begins, x, gdb, through=False):
    """A stop in function (called by func_1 but for func_1 itself) where
    the global x is x: gdb's or vek's; through: func_1 has a local p that
    points to x, read in its frame where function is another."""
    s = stop(line, *([function] if function == "func_1" else [function, "func_1"]), "main", begins=bool(begins))
    s.update({"file": "f.c", "locals": [],
              "outer": [{"line": 0, "locals": []} if gdb else {}] * (len(s["stack"]) - (1 if gdb else 0)),
              "globals": [["x", x]] if gdb else [], "values": {} if gdb else {"x": ["value", x]}})
    if through and function != "func_1":
        p = {"name": "p", "line": 1, "arg": False, "static": False, "leaves": [["p", "ptr:0x10"], ["*p", x]],
             "aliases": {"*p": "x"}}
        s["outer"] = [{"function": "func_1", "file": "f.c", "line": 10, "locals": [p]}, {"line": 2, "locals": []}] \
            if gdb else [{}, {"p": ["value", "0x10"], "*p": ["value", x]}, {}]
    return s


for what, gstops, vstops, want, *through in ORDERS:
    g = [valued(*x, True, *through) for x in gstops]
    v = [valued(*x, False, *through) for x in vstops]
    compare.numbercalls(g, lambda s: s["begins"])
    compare.numbercalls(v, lambda s: s["entry"])
    g, v = compare.inorder(g, v)
    report = compare.Report()
    for a, b in zip(g, v):
        compare.comparestop(report, "plain", "order", a, b, False)
    got = sum(report.diffs.values())
    if got != want or [s["line"] for s in v] != [s["line"] for s in g]:
        print("FAIL calls made in the other order, %s: %d differences (want %d), vek's stops %s" %
              (what, got, want, [s["line"] for s in v]))
        failed += 1

# floating values as vek shows them (x's display rule) against gdb's exact
# value: (gdb's value, vek's text, equal)
FLOATS = [
    ("-1.0", "-1.0", True), ("-1.0", "-1", False), ("1500.0", "1500.0", True), ("0.0015", "0.0015", True),
    ("1e-05", "1.0e-05", True), ("10000000000.0", "1.0e+10", True), ("12345678.0", "1.2345678e+07", True),
    # a float shows the digits of the double it converts to
    ("0.10000000149011612", "0.1000000014", True), ("0.10000000149011612", "0.1", False),
    ("0.30000000000000004", "0.3", True), ("3333333333.3333335", "3.333333333e+09", True),
    ("3333333333.3333335", "3.333333334e+09", False),
    # the digit after the ninth of the fraction is dropped, not rounded
    ("1.23456789987", "1.234567899", True), ("1.23456789987", "1.2345679", False),
    ("-0.0", "-0.0", True), ("-0.0", "0.0", False), ("0.0", "-0.0", False),
    ("inf", "inf", True), ("-inf", "-inf", True), ("inf", "-inf", False), ("inf", "3.402823466e+38", False),
    ("nan", "nan", True), ("nan", "-nan", True), ("nan", "0.0", False), ("1.0", "nan", False),
    ("9.99994610111476e-41", "9.999946101e-41", True), ("1e-310", "1.0e-310", True),
    ("1e+300", "1.0e+300", True), ("2.5", "2.5 (x)", False), ("2.5", "", False),
]
for want, got, equal in FLOATS:
    if compare.same("flt:" + want, got) != equal:
        print("FAIL gdb's %s against vek's %r: %s, want %s" % (want, got, not equal, equal))
        failed += 1

# gdb's leaves of float and double variables are their exact values, which
# the rule above compares (gdb's own text, `-1` for -1.0f, is not vek's)
stops = hosttrace("fl.c", "float gf = -1.0f;\n"
                          "double gd = 0.1;\n"
                          "int main(void)\n"
                          "{\n"
                          "    float f = 1e-40f;\n"
                          "    double z = 0.0;\n"
                          "    z = -z;\n"
                          "    f = f / z;\n"
                          "    return 0;\n"
                          "}\n", "main")
if stops is not None:
    shown = {p: x for p, x in stops[-1]["globals"] + [l for v in stops[-1]["locals"] for l in v["leaves"]]}
    texts = {"gf": "-1.0", "gd": "0.1", "f": "-inf", "z": "-0.0"}
    wrong = {p: shown.get(p) for p, text in texts.items() if not compare.same(shown.get(p) or "", text)}
    if wrong:
        print("FAIL gdb's float leaves against vek's texts %s: %s" % (texts, wrong))
        failed += 1


def hostwatch(name, text, at, command, count=4):
    """The lines of the stops of gdbaxes.py's job command (a watchpoint)
    run from line at of a C file built for the host (a status where the
    run ended); None where gdb or cc is not installed."""
    import axes
    job = {"at": {"file": name, "line": at, "pass": 1}, "kind": "stops", "setup": [command], "run": "continue",
           "count": count}

    def stops(work):
        result = axes.GdbJobs(os.path.join(work, "prog"), work, [job]).results()[0]
        return [s.get("line", s.get("end")) for s in result["stops"]]
    return onhost(name, text, stops)


# the writes gdb's stepping finds of an int that a float and a double lie
# beside: a float's store (movss) writes four bytes, a double's eight
lines = hostwatch("beside.c", "struct fs { float f; int n; double d; int m; } s;\n"
                              "int main(void)\n"
                              "{\n"
                              "    s.f = 2.5f;\n"
                              "    s.n = 3;\n"
                              "    s.d = 1.0;\n"
                              "    s.m = 4;\n"
                              "    s.f = s.f * 2.0f;\n"
                              "    return 0;\n"
                              "}\n", 4, "wwatch s.n")
if lines is not None and lines != [6, 0]:
    print("FAIL the writes of an int beside a float: stops %s (want [6, 0]: after s.n = 3, then the end)" % lines)
    failed += 1

# a double written in two word stores one right after the other (the
# target's way): a data breakpoint's stop after the second store is the
# same write as the stop after the first; a store of the same line later,
# with an instruction between, and a store on the next line are other writes
import axes  # noqa: E402

listing = axes.Build.__new__(axes.Build)
listing.lines = {a: ("p.c", line) for a, line in ((0x100, 5), (0x104, 5), (0x108, 5), (0x10c, 5), (0x110, 6),
                                                  (0x114, 6), (0x118, 7))}
listing.order = sorted(listing.lines)


def dstop(store):
    """vek's stop after the store at an address: at the next instruction."""
    pc = listing.order[listing.order.index(store) + 1]
    return {"function": "f", "file": "p.c", "line": listing.lines[pc][1], "access": listing.before(pc), "pc": pc}


for first, second, same in ((0x100, 0x104, True), (0x100, 0x108, False), (0x10c, 0x110, False),
                            (0x110, 0x114, True), (0x104, 0x100, False)):
    if compare.secondword(listing, dstop(first), dstop(second)) != same:
        print("FAIL data breakpoint stops after stores at %#x then %#x: the second word of one write %s" %
              (first, second, "missed" if same else "taken for another write"))
        failed += 1

# a known list that knows more differences than a run finds fails it (a
# fault could come back unseen), as one that knows fewer does; and so does
# an axes row listed as known that passes
known = compare.Report()
known.count("plain", "programs")
known.add("plain", "argument value", "x", False)
for limit, bad in ((1, False), (2, True), (0, True)):
    if bool(compare.summary(known, {("plain", "argument value"): limit} if limit else {})[1]) != bad:
        print("FAIL a run of 1 difference with %d known: %s" % (limit, "passes" if bad else "fails"))
        failed += 1
runner = axes.Runner.__new__(axes.Runner)
runner.results = {("plain", "direct", "row1"): []}
quiet = open(os.devnull, "w")
saved, sys.stdout = sys.stdout, quiet
try:
    status = axes.report(runner, [("plain", "direct", "row1", "why")], False)
finally:
    sys.stdout = saved
    quiet.close()
if status != 1:
    print("FAIL an axes row listed as known that passes: status %d (want 1)" % status)
    failed += 1

# the later lines of a statement or a declarator written over several
# lines are its first line's; a function's body that begins on the line
# after its declarator is not (gcc gives the body that line, where gdb stops)
LINES = ["static float mul(float a, float b)", "{ return a * b; }", "int f(int a,", "      int b)", "{",
         "    return a +", "        b;", "}"]
if compare.continued(LINES) != {4: 3, 7: 6}:
    print("FAIL the lines a statement continues on: %s (want {4: 3, 7: 6})" % compare.continued(LINES))
    failed += 1

# a floating constant that a program converts to an integer type whose
# range does not hold it (csmith --float writes them; C leaves the result
# undefined) is written as the value gcc gives it; one in range, or
# converted to a floating type, stays
if shutil.which("cc"):
    work = tempfile.mkdtemp(prefix="inrange.")
    try:
        TEXT = ("int i; short s; unsigned u; float f;\nint main(void)\n{\n    i = 6.2472933475302244e+19;\n"
                "    s = -1e6;\n    u = 5e9f; f = 6.25e19; i = 2.5e9 / 2;\n    return 0;\n}\n")
        WANT = ("int i; short s; unsigned u; float f;\nint main(void)\n{\n    i = (2147483647);\n"
                "    s = (-32768);\n    u = (4294967295); f = 6.25e19; i = 2.5e9 / 2;\n    return 0;\n}\n")
        with open(os.path.join(work, "p.c"), "w") as f:
            f.write(TEXT)
        compare.inrange(os.path.join(work, "p.c"))
        with open(os.path.join(work, "p.c")) as f:
            got = f.read()
        if got != WANT:
            print("FAIL floating constants beyond an integer's range:\n%s" % got)
            failed += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)

# csmith's floating wrappers, which its header makes by a macro of several
# lines, are written out as functions at each use (gcc gives a macro's code
# the lines of the macro's definition)
if os.path.exists("/usr/include/csmith/safe_math.h"):
    header = compare.csmithheader("/usr/include/csmith")
    if "SAFE_FLOATING" in header or not re.search(
            r"^\s*static float safe_mul_func_float_f_f\(float a, float b\)\n\s*\{ return csmith_fabsf\(", header, re.M):
        print("FAIL csmith's floating wrappers are not written out as functions")
        failed += 1

# csmith's hash of a float's and a double's bytes is the target's (their
# bytes the most significant first) also on a host that stores them the
# other way: gdb's and vek's runs of one program hash the same bytes
if os.path.exists("/usr/include/csmith/safe_math.h") and shutil.which("cc"):
    import struct
    import zlib
    work = tempfile.mkdtemp(prefix="crcbytes.")
    try:
        with open(os.path.join(work, "crc.c"), "w") as f:
            f.write(compare.csmithheader("/usr/include/csmith") +
                    "\nint main(void)\n{\n    float f = 1.5f;\n    double d = -2.75;\n    crc32_gentab();\n"
                    "    transparent_crc_bytes(&f, sizeof f, \"f\", 0);\n"
                    "    transparent_crc_bytes(&d, sizeof d, \"d\", 0);\n"
                    "    printf(\"%X\\n\", crc32_context ^ 0xFFFFFFFFU);\n    return 0;\n}\n")
        built = compare.run(["cc", "-O0", "-o", "crc", "crc.c"], cwd=work)
        got = compare.run([os.path.join(work, "crc")], cwd=work).stdout.strip() if built.returncode == 0 else \
            "no build: " + built.stdout[-500:]
        want = "%X" % zlib.crc32(struct.pack(">f", 1.5) + struct.pack(">d", -2.75))
        if got != want:
            print("FAIL csmith's hash of a float's and a double's bytes on the host: %s (want %s, the target's)" %
                  (got, want))
            failed += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)

# the generator's floating parts: each shape is written by some of a few
# programs, and none draws from the integer program's random stream (a
# program's number keeps the integer program it had)
import gen  # noqa: E402


class Never(gen.random.Random):
    """A random stream that chooses no floating part at all."""

    def random(self):
        return 0.999

    def randint(self, a, b):
        return a


SHAPES = {
    "float parameter": r"\(float fv0\b", "double parameter last": r", double dv\d\)", "float local": r"^ +float fl\d =",
    "double local": r"^ +double db\d =", "local hiding a global": r"^ +(float|double) g[fd] =",
    "static local": r"static double dacc", "array": r"double da\[2\]", "structure": r"struct fpt lz =",
    "pointer to a structure": r"struct fpt \*pz", "pointer to a float": r"float \*pq = &", "block variable": r" nf\d+ =",
    "member through a pointer": r"(pz|gfpp)->[xyv]", "file's static": r"\bfsc = ", "compound assignment": r" [-+*/]= ",
    "float test": r"if \(\w+(\.\w+|\[\d\])? [<>!]=? ", "call returning float": r"= \w+ [-+*] ffun\(",
    "call returning double": r"dmix\(", "to an integer": r"ftoi\(", "conversion": r"= \((float|double)\)\w+;",
}
texts = []
for number in range(1, 13):
    texts += gen.Gen(number).program().values()
    # (the floating parts, and those of the other kinds of value, genkinds.py)
    for stream, what in (("F", "floating parts"), ("K", "other kinds' parts")):
        plain, bare = gen.Gen(number), gen.Gen(number)
        setattr(bare, stream, Never())
        plain.program()
        bare.program()
        if plain.R.getstate() != bare.R.getstate():
            print("FAIL the %s of program %d draw from the integer program's stream" % (what, number))
            failed += 1
# ffun changes its file's fsc: a statement that calls it and reads fsc
# outside the call's arguments leaves it to the compiler whether the read
# comes before the call or after it (program 8201 wrote fsc = fsc - ffun(...))
texts += gen.Gen(8201).program().values()


def beside(line, call, name):
    """Whether an assignment line reads name outside the arguments of call
    (or is a compound assignment to it) where it calls call."""
    m = re.match(r"\s*(.*?)\s*([-+*/]?)=(?!=)(.*)$", line)
    if not m or call + "(" not in m.group(3):
        return False
    value = m.group(3)
    start = value.index(call + "(") + len(call)
    depth, end = 0, start
    for end in range(start, len(value)):
        depth += {"(": 1, ")": -1}.get(value[end], 0)
        if depth == 0:
            break
    outside = value[:start] + value[end + 1:]
    return bool(re.search(r"\b%s\b" % name, outside)) or (m.group(2) != "" and m.group(1) == name)


for line in (x for t in texts for x in t.split("\n")):
    if beside(line, "ffun", "fsc"):
        print("FAIL a read of fsc beside a call of ffun, whose order C leaves open: %s" % line.strip())
        failed += 1
missing = [what for what, pattern in SHAPES.items() if not any(re.search(pattern, t, re.M) for t in texts)]
if missing:
    print("FAIL floating shapes no program of 1 to 12 has: %s" % missing)
    failed += 1

# ---- the other kinds of value C has, and the line shapes their programs have

# an enumeration: gdb's leaf is its number and the name of the first
# enumerator of that value; vek shows that name, or the number where no
# enumerator has it (gdb's own text of such a value, `(RED | unknown: 0x8)`,
# is no value of vek's)
ENUMS = [("enum:5:BLUE", "BLUE", True), ("enum:5:BLUE", "5", False), ("enum:5:BLUE", "ALSO", False),
         ("enum:3:", "3 (unknown enum value)", True), ("enum:3:", "3", False), ("enum:-2:LOW", "LOW", True),
         ("enum:9:", "9 (unknown enum value)", True), ("enum:9:", "8 (unknown enum value)", False)]
for want, got, equal in ENUMS:
    if compare.same(want, got) != equal:
        print("FAIL gdb's enumeration %s against vek's %r: %s, want %s" % (want, got, not equal, equal))
        failed += 1

# gdb's leaves of each kind: an enumeration as its number and name; what a
# pointer to an array points to as (*p)[i] (*p[i] is another element); what
# a pointer to a pointer reaches as **pp; a pointer to a function as the
# function; and the places of the leaves of a union whose members lie
# otherwise on its bytes (a local, one inside a structure, one through a
# pointer; none for one whose members all lie alike)
KINDS = """enum color { RED, GREEN, BLUE = 5, ALSO = 5 };
union word { unsigned w; unsigned short h[2]; unsigned char b[4]; };
union num { int i; float f; };
struct holder { int tag; union word u; };
int grid[2][3] = {{1, 2, 3}, {4, 5, 6}};
int add(int a, int b) { return a + b; }
int main(void)
{
    enum color c = BLUE;
    enum color odd = (enum color)3;
    int (*row)[3] = &grid[1];
    int *cell = &grid[0][2];
    int **pp = &cell;
    int (*fp)(int, int) = add;
    union word u;
    union num n;
    struct holder h;
    union word *pu = &u;
    u.w = 0x01020304u;
    n.i = 7;
    h.u.w = 5u;
    return fp(c, **pp);
}
"""
stops = hosttrace("kinds.c", KINDS, "main")
if stops is not None:
    last = [s for s in stops if s["line"] == 22][:1]
    leaves = {p: x for var in (last[0]["locals"] if last else []) for p, x in var["leaves"]}
    layout = {p: tuple(x) for var in (last[0]["locals"] if last else []) for p, x in var.get("layout", {}).items()}
    want = {"c": "enum:5:BLUE", "odd": "enum:3:", "(*row)[1]": "5", "**pp": "3", "fp": "fn:add", "u.b[0]": "4"}
    wrong = {p: leaves.get(p) for p, x in want.items() if leaves.get(p) != x}
    if wrong or "*row[1]" in leaves:
        print("FAIL gdb's leaves of each kind: %s (want %s)" % (wrong, {p: want[p] for p in wrong}))
        failed += 1
    places = {"u.w": ("u", 0, 4, "u"), "u.h[1]": ("u", 2, 2, "u"), "u.b[3]": ("u", 3, 1, "u"),
              "h.u.b[1]": ("h.u", 1, 1, "u"), "pu->h[0]": ("pu", 0, 2, "u")}
    wrong = {p: layout.get(p) for p, x in places.items() if layout.get(p) != x}
    if wrong or any(p.startswith("n.") for p in layout):
        print("FAIL the places of a union's leaves: %s (want %s; none of n)" % (wrong, {p: places[p] for p in wrong}))
        failed += 1


# stack shows a pointer to a function as its address, x as the function's
# name: the argument is named by the function funcs /v lists there
class Canned:
    """A vek that answers funcs /v as it does."""

    def ask(self, commands):
        return [[" (on)   int add(int a, int b) at 0xa38      ",
                 " (on)   int fold(int (*f)(), int *xs, int n, int init) at 0xa54      "] for _ in commands]


try:
    functions = {}
    compare.listing(Canned(), [], functions)
    args = dict(compare.vekframes(["fold(f=0xa38,xs=0xffffec,n=3,init=1)", "main()"], functions)[0]["args"])
    named = compare.same("fn:add", args["f"]) and not compare.same("fn:fold", args["f"]) and \
        compare.same("ptr:0x10", args["xs"]) and args["n"] == "3"
except (TypeError, KeyError) as e:
    named, args = False, str(e)
if not named:
    print("FAIL a pointer to a function in the stack against gdb's function: %s" % args)
    failed += 1

# a union's leaves in two byte orders: (what, [(offset, size, kind, gdb's
# value, vek's text)], whether vek's are the target's bytes of the stores
# whose host bytes gdb shows). A union word { unsigned w; unsigned short
# h[2]; unsigned char b[4]; } and one of a float beside a byte.
WORD = [(0, 4, "u"), (0, 2, "u"), (2, 2, "u"), (0, 1, "u"), (1, 1, "u"), (2, 1, "u"), (3, 1, "u")]


def word(gdbs, veks):
    return tuple((o, n, k, str(g), str(v)) for (o, n, k), g, v in zip(WORD, gdbs, veks))


UNIONS = [
    ("w written whole", word([0x01020304, 0x0304, 0x0102, 4, 3, 2, 1], [0x01020304, 0x0102, 0x0304, 1, 2, 3, 4]),
     True),
    ("w, then b[1]", word([0x01020704, 0x0704, 0x0102, 4, 7, 2, 1], [0x01070304, 0x0107, 0x0304, 1, 7, 3, 4]),
     True),
    ("h[0] and h[1]", word([0x00050007, 7, 5, 7, 0, 5, 0], [0x00070005, 7, 5, 0, 7, 0, 5]), True),
    ("vek reads the bytes one place off", word([0x01020304, 0x0304, 0x0102, 4, 3, 2, 1],
                                               [0x01020304, 0x0102, 0x0304, 2, 3, 4, 0]), False),
    ("vek shows the host's bytes for w", word([0x01020304, 0x0304, 0x0102, 4, 3, 2, 1],
                                              [0x04030201, 0x0102, 0x0304, 1, 2, 3, 4]), False),
    ("vek's w and bytes disagree", word([0x01020304, 0x0304, 0x0102, 4, 3, 2, 1],
                                        [0x01020305, 0x0102, 0x0304, 1, 2, 3, 4]), False),
    ("a float, then its first byte", ((0, 4, "f", "flt:" + repr(struct.unpack("<f", bytes([9, 0, 192, 63]))[0]),
                                       compare.floattext(struct.unpack(">f", bytes([9, 192, 0, 0]))[0])),
                                      (0, 1, "u", "9", "9")), True),
    ("a float whose bytes vek shows wrong", ((0, 4, "f", "flt:1.5", "1.5"), (0, 1, "u", "0", "0")), False),
]
import struct  # noqa: E402
for what, leaves, want in UNIONS:
    if compare.unionbyteorder(leaves) != want:
        print("FAIL a union in two byte orders, %s: %s, want %s" % (what, not want, want))
        failed += 1

# at a stop, the leaves of such a union that differ are compared so and
# counted by the rule; where vek shows a leaf wrong, every leaf that
# differs is a difference
gu = {"name": "u", "line": 1, "arg": False, "static": False,
      "leaves": [["u.w", str(0x01020304)], ["u.b[0]", "4"], ["u.b[1]", "3"]],
      "layout": {"u.w": ["u", 0, 4, "u"], "u.b[0]": ["u", 0, 1, "u"], "u.b[1]": ["u", 1, 1, "u"]}}
g = {"file": "u.c", "line": 5, "stack": [{"function": "main", "args": []}], "locals": [gu], "outer": [],
     "globals": []}
for b1, want in (("2", 0), ("9", 2)):
    v = {"stack": [{"function": "main", "args": []}], "outer": [{}],
         "values": {"u.w": ["value", str(0x01020304)], "u.b[0]": ["value", "1"], "u.b[1]": ["value", b1]}}
    report = compare.Report()
    compare.comparestop(report, "plain", "union", g, v, False)
    got = sum(report.diffs.values())
    if got != want or (not want and report.counts["plain"].get("rule union bytes") != 2):
        print("FAIL a union's leaves at a stop (vek's b[1] %s): %d differences (want %d), counts %s" %
              (b1, got, want, report.counts))
        failed += 1

# the three line shapes where gcc's lines part from ours by rule, in a
# host build: an inner if (with or without else) that ends the part of an
# if tested with && or || (gcc gives the jump out of the part the inner
# if's line: that entry is the rule's, the test's and a loop's jump back to
# an if at its top are not); a recursion whose last statement calls (the
# call returns to the start of the '}' line, where gdb's step goes on),
# and one that returns from inside (it returns into the calling line)
SHAPED = """int g;
static int inner(int a, int b, int c)
{
    int r = 0;
    if (a && b) {
        if (c)
            r = 1;
        else
            r = 2;
    } else {
        r = 3;
    }
    for (;;) {
        if (r >= 5)
            break;
        r++;
    }
    return r;
}
static void rc(int n)
{
    g = g + n;
    if (n > 0)
        rc(n - 1);
}
static void ra(int n)
{
    if (n <= 0)
        return;
    ra(n - 1);
}
int main(void)
{
    rc(2);
    ra(2);
    return inner(1, 1, 0) + inner(1, 1, 1) + g;
}
"""


def shaped(work):
    exe = os.path.join(work, "prog")
    table = compare.linetable(exe)
    text = SHAPED.split("\n")
    jumps = compare.ifjumps(exe, table, "shaped.c", text)
    stops = compare.gdbstops(exe, work, ["shaped.c"], "main", 200)
    return jumps, [(s["line"], s["pc"] in jumps) for s in stops], compare.returnstarts(exe, table)


got = onhost("shaped.c", SHAPED, shaped)
if got is not None:
    jumps, lines, returns = got
    at6 = [j for line, j in lines if line == 6]
    at14 = [j for line, j in lines if line == 14]
    if len(jumps) != 2 or at6 != [False, True, False, True] or any(at14):
        print("FAIL gdb's stops at an inner if's jump: %d entries, on the inner if %s (want [False, True, "
              "False, True]), on the loop's if %s (want none)" % (len(jumps), at6, at14))
        failed += 1
    if ("shaped.c", 25) not in returns or ("shaped.c", 31) in returns:
        print("FAIL the lines a call returns to the start of: %s (want shaped.c:25, not 31)" % sorted(returns))
        failed += 1


def vstop(line, depth, entry=False):
    return {"file": "shaped.c", "line": line, "entry": entry, "stack": [{"function": "rc", "args": []}] * depth}


try:
    vs = [vstop(24, 3), vstop(25, 3), vstop(25, 2), vstop(25, 1), vstop(31, 3), vstop(31, 2), vstop(25, 2, True)]
    compare.samelineback(vs, {("shaped.c", 25)})
    marked = [s.get("same line back", False) for s in vs]
except TypeError as e:
    marked = str(e)
if marked != [False, False, True, True, False, False, False]:
    print("FAIL vek's stops back on the caller's line of the call's stop: %s" % marked)
    failed += 1

# the declarations of the other kinds are declarations: an initialized
# declarator before a ',' is a statement of its own
DECLARED = [("enum color a = RED, b = BLUE;", 2), ("union word u = {1u};", 1), ("int (*rp)[4] = grid;", 1),
            ("int (*fp)(int, int) = add;", 1)]
for line, n in DECLARED:
    if compare.shape(line) != "declaration" or compare.statements("    " + line) != n:
        print("FAIL the declaration %r: %s of %d statements (want a declaration of %d)" %
              (line, compare.shape(line), compare.statements("    " + line), n))
        failed += 1

# a macro that expands to several statements on one line: its statements
# are the expansion's, and the line after a use without a ';' begins a
# statement of its own
MACRO = ["int g;", "#define TWO(x) g = g + x; g = g * 2;", "int main(void)", "{", "    TWO(2)", "    g = g - 1;",
         "    return g;", "}", ""]
if shutil.which("cc"):
    work = tempfile.mkdtemp(prefix="macro.")
    try:
        with open(os.path.join(work, "m.c"), "w") as f:
            f.write("\n".join(MACRO))
        try:
            expanded = compare.expansions(work, ["m.c"], [])["m.c"]
        except AttributeError as e:
            expanded = {"error": str(e)}
        code = [expanded.get(n, line) for n, line in enumerate(MACRO, 1)]
        if sorted(expanded) != [5] or compare.statements(code[4]) != 2 or 6 in compare.continued(code):
            print("FAIL a macro of two statements on one line: expansions %s, statements %d, continued %s" %
                  (expanded, compare.statements(code[4]), compare.continued(code)))
            failed += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)

# the generator's other kinds of value: each shape is written by some of
# the programs above (none of their parts draws from the integer program's
# random stream: checked above)
KSHAPES = {
    "enumeration local": r"^ +enum (color|level) ce\d = ", "enumeration parameter": r", enum (color|level) e[cl]\d",
    "switch on an enumeration": r"switch \((ce\d|ec\d|el\d|kko\.tag)\)", "enumerator no value names":
    r"\(enum color\)\(", "union read by its bytes": r"kuw\.b\[\d\]", "scratch union": r"kpus->[whb]",
    "union by value": r"union word uv\d", "pointer to a function parameter": r"int \(\*fp\d\)\(int, int\)",
    "call through a member": r"gkops\[\d\]\.op\(", "pointer to an array": r"int \(\*krp\)\[4\] =",
    "pointer to an array parameter": r"int \(\*rows\d\)\[4\]", "pointer to a pointer": r"\*\*kppw",
    "macro of two statements": r"^ +K(STEP|PAIR)\(", "inner if under &&": r"if \(.* && \(.* & 1u\)\) \{",
    "recursion ending in its call": r"kwalk\(\d, &",
}
missing = [what for what, pattern in KSHAPES.items() if not any(re.search(pattern, t, re.M) for t in texts)]
if missing:
    print("FAIL shapes of the other kinds no program of 1 to 12 has: %s" % missing)
    failed += 1

# the data a program's data events watch are never a leaf of a union whose
# members lie otherwise on its bytes (a global's, or through main's
# pointer): a store of its word changes the first half in one byte order
# and not in the other
uw = {"gu.w": ["gu", 0, 4, "u"], "gu.h[0]": ["gu", 0, 2, "u"], "gu.h[1]": ["gu", 2, 2, "u"]}
pw = {p.replace("gu.", "kpus->"): [x[0].replace("gu", "kpus"), *x[1:]] for p, x in uw.items()}
g = [{"file": "prog.c", "line": 5, "stack": ["main"], "layout": uw,
      "globals": [["gx", "3"], ["gu.w", "57441"], ["gu.h[0]", "57441"], ["gu.h[1]", "0"]],
      "locals": [{"leaves": [["kpus", "ptr:1"], ["kpus->w", "7"], ["kpus->h[0]", "7"], ["kpus->h[1]", "0"]],
                  "layout": pw},
                 {"leaves": [["rp", "ptr:1"], ["rp->a", "4"]]}]}]
watched = sorted(t[0] for t in compare.watchtargets("unions", [], {}, g, 10))
if watched != ["gx", "rp->a"]:
    print("FAIL the data watched beside unions: %s, want ['gx', 'rp->a']" % watched)
    failed += 1

print("%d of %d cases failed" % (failed, len(CASES) + 11 + len(ORDERS) + len(FLOATS) + 26 + len(ENUMS) + 5 +
                                 len(UNIONS) + 2 + 4 + len(DECLARED) + 12 + 1 + 1))
sys.exit(1 if failed else 0)
