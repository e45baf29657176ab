#!/usr/bin/env python3
"""Every program that writes a file, against every kind of name at its output.

usage: writers.py --bin DIR [--only ROW[,ROW...]] [--timeout SECONDS]

One table: a row per writer (each pass, the driver, qvbuild, irasm, and
vek's session, layout, output, record and write), a column per kind of
name where the output goes:

  regular    a file that holds something already
  symlink    a symbolic link to a file outside the folder
  hardlink   a second name of a file
  dangling   a symbolic link to a name that does not exist
  directory  an (empty) directory
  fifo       a FIFO that no one reads
  device     a character device (made like the null device, where nodes
             can be made; else a row that takes any name is given /dev/null)
  missing    a name in a folder that does not exist
  full       a regular file, with the file size limited (a full disk)
  longname   a new name as long as the system takes (255 bytes), whose
             temporary name beside it would be longer

Each cell runs the program in a fresh folder and checks its status, what it
says, what the name, the link's target and the other names hold afterwards
(the whole output, or what they held before), and that nothing else (a cut
file, a temporary) is left in the folder or beside the link's target.

A row's links rule is what a symbolic link at the name stands for: the file
it leads to ("follow": written whole, the link stays), nothing ("replace":
the link is replaced, its target stays), or a refusal ("refuse"). No cell
may hang: a FIFO at the name is refused without waiting for a reader.

Ends with status 1 when a cell fails, after printing the table.
"""

import argparse
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

KINDS = ["regular", "symlink", "hardlink", "dangling", "directory", "fifo", "device", "missing", "full", "longname"]
NAME_MAX = 255

OLD = b"old contents\n"   # what a name held before the run
KEEP = b"kept\n"          # what a link's target or a hard link's other name holds
FILE_LIMIT = 24           # bytes, for the full disk: every output here is longer
TIMEOUT = 60              # seconds a cell may take; a FIFO opened blocking would hang
# The clock every run reads: an object records the minute of its build (its
# .info section), so two builds of one source in different minutes differ,
# and a cell that compares its output with the reference would fail when
# the two runs straddle a minute (likelier the longer a run takes, as
# under load).
SOURCE_DATE_EPOCH = "1000000000"

C_SOURCE = b"int total;\nint add(int a, int b) { return a + b; }\nint main(void) { total = add(2, 3); return total; }\n"
C_BAD = b"int f(void) { return undefined_name; }\n"
ASM_SOURCE = b" dc.l $11223344\n dc.l $55667788\n"
ASM_BAD = b" dc.l $11223344\n bogus_instruction r3\n"
ASM_MAIN = b"\txdef\t_main\n_main:\tli\tr3,0\n\tblr\n"


class Row:
    """One writer.

    command(name) gives the arguments (the first is the program in --bin);
    name is where the output goes, relative to the run's folder. status is
    the status of a run that wrote its output; create and write are regular
    expressions of what the program says when the output cannot be made or
    written ({name} stands for the name as given); said, what a run that
    wrote says, if anything. files: the inputs (bytes, or the name of one
    made by makeinputs); commands: vek's command file; also: other files a
    run may leave. fixed: the program makes the name itself (it cannot be
    put in another folder). stream: the output is written as it goes (a
    log); on a full disk it keeps the whole writes before the failure."""

    def __init__(self, name, command, out, links, create, write, status=0, files=None, commands=None, also=(),
                 fixed=False, stream=False, env=None, normalize=None, said=None):
        self.name = name
        self.command = command
        self.out = out
        self.links = links
        self.create = create
        self.write = write
        self.status = status
        self.files = files or {}
        self.commands = commands
        self.also = set(also)
        self.fixed = fixed
        self.stream = stream
        self.env = env or {}
        self.normalize = normalize or (lambda b: b)
        self.said = said


def vekrow(name, commands, out, create, write, stream=False):
    # vek without a screen reads its commands from a file and ends with 1
    # when it reported an error; its settings go to cfg/vek
    return Row(name, lambda n: ["vek", "-c", "-v", "-i", "cmds.in"], out, "replace", create, write,
               commands=commands, also={"cmds.in", "cfg"}, stream=stream, env={"XDG_CONFIG_HOME": "cfg"})


def times(b):
    # listings and objects' info records carry the time of the run, and
    # qvbuild's the name of its private folder
    b = re.sub(rb"qvbuild[A-Za-z0-9]{6}", b"qvbuildXXXXXX", b)
    return re.sub(rb"\d\d:\d\d", b"hh:mm", re.sub(rb"\d{1,2} \w{3} \d{4}", b"d m y", b))


def rows():
    r = []
    # The passes: -o names are written where a link leads.
    r.append(Row("cpppc -o", lambda n: ["cpppc", "-m0x3030", "-o", n, "t.c"], "t.ir", "follow",
                 r"can't create {name}", r"can't write {name}", files={"t.c": C_SOURCE}))
    r.append(Row("cpppc +e", lambda n: ["cpppc", "+e", n, "-o", "bad.ir", "bad.c"], "bad.err", "follow",
                 r"can't create {name}", r"can't write {name}", status=1, files={"bad.c": C_BAD},
                 said=r"errors reported in {name}"))
    r.append(Row("cgppc -o", lambda n: ["cgppc", "-o", n, "t.ir"], "t.s", "follow",
                 r"can't create output file {name}", r"can't write", files={"t.ir": "ir"}))
    r.append(Row("cgppc +e", lambda n: ["cgppc", "+e", n, "-o", "old.s", "old.ir"], "old.err", "follow",
                 r"can't create error file {name}", r"can't write {name}", status=1,
                 files={"old.ir": "oldir"}, also={"old.s"}, said=r"errors reported in {name}"))
    r.append(Row("coppc -o", lambda n: ["coppc", "-o", n, "t.s"], "o.s", "follow",
                 r"can't create {name}", r"can't write {name}", files={"t.s": "gen"}))
    r.append(Row("cappc -o", lambda n: ["cappc", "-si", "-o", n, "a.s"], "a.o", "follow",
                 r"can't create {name}", r"can't write {name}", files={"a.s": ASM_SOURCE}))
    r.append(Row("cappc object", lambda n: ["cappc", "-si", "a.s"], "a.o", "replace",
                 r"can't create {name}", r"can't write {name}", files={"a.s": ASM_SOURCE}, fixed=True))
    r.append(Row("cappc listing", lambda n: ["cappc", "-si", "-l", "-o", "a.o", "a.s"], "a.ls", "replace",
                 r"can't create {name}", r"can't write {name}", files={"a.s": ASM_SOURCE}, also={"a.o"},
                 fixed=True, normalize=times))
    r.append(Row("cappc +l", lambda n: ["cappc", "-si", "+l", n, "-o", "a.o", "a.s"], "a.lst", "follow",
                 r"can't create {name}", r"can't write {name}", files={"a.s": ASM_SOURCE}, also={"a.o"},
                 normalize=times))
    r.append(Row("cappc +e", lambda n: ["cappc", "+e", n, "b.s"], "b.err", "follow",
                 r"can't create {name}", r"can't write {name}", status=1, files={"b.s": ASM_BAD},
                 said=r"errors reported in {name}"))
    # The driver: outputs named after the source never go through a link
    # (a full disk stops it at the first file it writes, a temporary).
    r.append(Row("qvppc object", lambda n: ["qvppc", "t.c"], "t.o", "refuse",
                 r"can't create {name}", r"can't write", files={"t.c": C_SOURCE}, fixed=True))
    # (an assembler source: what a C source adds is the driver's, above)
    r.append(Row("qvbuild -o", lambda n: ["qvbuild", "-o", n, "m.s"], "prog.o", "replace",
                 r"can't create {name}", r"can't write", files={"m.s": ASM_MAIN}, normalize=times))
    r.append(Row("irasm -o", lambda n: ["irasm", "-o", n, "t.irt"], "x.ir", "follow",
                 r"can't create {name}", r"can't write {name}", files={"t.irt": "irtext"}))
    # vek's writers, from a command file.
    r.append(vekrow("vek session", "session {name}\nquit\n", "s.ssn",
                    create=r"Can't Write Session File: (\./)?{name}", write=r"Can't Write Session File: (\./)?{name}"))
    r.append(vekrow("vek layout", "layout {name}\nquit\n", "l.lyt",
                    create=r"Can't Write Layout File: (\./)?{name}", write=r"Can't Write Layout File: (\./)?{name}"))
    r.append(vekrow("vek output", "output {name}\nx 111111\nx 222222\nx 333333\noutput\nquit\n", "run.out",
                    create=r"Can't Open {name} for output redirection",
                    write=r"Can't write {name}: output redirection ended", stream=True))
    r.append(vekrow("vek record", "record {name}\nx 111111\nx 222222\nx 333333\nrecord\nquit\n", "run.in",
                    create=r"(\./)?{name}", write=r"Can't write (\./)?{name}: the record ended", stream=True))
    r.append(vekrow("vek write", "monit 1+2\nmonit 3+4\nmonit 5+6\nmonit 7+8\nwrite /m {name}\nquit\n", "w.in",
                    create=r"(\./)?{name}", write=r"Can't write (\./)?{name}"))
    return r


class Failure(Exception):
    pass


def readall(path):
    with open(path, "rb") as f:
        return f.read()


def listing(root):
    # every name under root, links and special files included, not followed
    out = set()
    for dirpath, dirnames, filenames in os.walk(root):
        for n in dirnames + filenames:
            out.add(os.path.relpath(os.path.join(dirpath, n), root))
    return out


class Cell:
    def __init__(self, bindir, row, kind, base):
        self.bindir = bindir
        self.row = row
        self.kind = kind
        self.base = base
        self.work = os.path.join(base, "work")
        self.outside = os.path.join(base, "outside")

    def prepare(self, inputs):
        os.makedirs(self.work)
        os.makedirs(self.outside)
        for name, data in self.row.files.items():
            with open(os.path.join(self.work, name), "wb") as f:
                f.write(inputs[data] if isinstance(data, str) else data)
        if self.row.commands is not None:
            with open(os.path.join(self.work, "cmds.in"), "w") as f:
                f.write(self.row.commands.format(name=self.name))
        with open(os.path.join(self.outside, "keep.txt"), "wb") as f:
            f.write(KEEP)

    def run(self):
        row = self.row
        argv = row.command(self.name)
        argv = [os.path.join(self.bindir, argv[0])] + argv[1:]
        env = dict(os.environ)
        env["SOURCE_DATE_EPOCH"] = SOURCE_DATE_EPOCH
        env.update(row.env)
        # what is checked here is files, not memory: no leak scan at each end
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        limited = self.kind == "full"

        def limit():
            # the limit's signal keeps its default action (it ends a
            # program): each program must turn it into a failed write
            if limited:
                signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
                resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_LIMIT, FILE_LIMIT))

        # a group of its own, so that a program that hangs goes with the
        # passes it started
        p = subprocess.Popen(argv, cwd=self.work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, preexec_fn=limit, start_new_session=True)
        try:
            out, err = p.communicate(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.communicate()
            raise Failure("did not end within %d s" % TIMEOUT)
        self.status = p.returncode
        self.said = (out + err).decode("utf-8", "replace")


def reference(bindir, row, inputs, base):
    """What the row writes to a fresh name: the whole output."""
    c = Cell(bindir, row, "fresh", base)
    c.name = row.out
    c.prepare(inputs)
    c.run()
    path = os.path.join(c.work, row.out)
    if c.status != row.status or not os.path.isfile(path):
        raise Failure("a fresh name: status %d, %s\n%s" % (c.status, "written" if os.path.isfile(path) else "nothing written", c.said))
    return row.normalize(readall(path))


def mknode(path):
    try:
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        return True
    except OSError:
        return False


def runcell(bindir, row, kind, inputs, whole, base):
    """Runs one cell; returns None when it passes, "-" when it does not apply,
    else the reason it fails."""
    c = Cell(bindir, row, kind, base)
    name = row.out
    if kind == "missing":
        if row.fixed:
            return "-"
        name = os.path.join("nodir", row.out)
    if kind == "longname":
        if row.fixed:
            return "-"
        stem, dot, ext = row.out.rpartition(".")
        name = stem + "x" * (NAME_MAX - len(row.out)) + dot + ext
    if kind == "device" and not row.fixed and not mknode(os.path.join(base, "probe")):
        name = "/dev/null"  # where no node can be made, a row that takes any name gets the real one
    c.name = name
    c.prepare(inputs)
    at = os.path.join(c.work, name)
    keep = os.path.join(c.outside, "keep.txt")
    new = os.path.join(c.outside, "new.txt")
    other = os.path.join(c.work, "other")
    if kind in ("regular", "full"):
        with open(at, "wb") as f:
            f.write(OLD)
    elif kind == "symlink":
        os.symlink(os.path.join("..", "outside", "keep.txt"), at)
    elif kind == "hardlink":
        with open(other, "wb") as f:
            f.write(KEEP)
        os.link(other, at)
    elif kind == "dangling":
        os.symlink(os.path.join("..", "outside", "new.txt"), at)
    elif kind == "directory":
        os.mkdir(at)
    elif kind == "fifo":
        os.mkfifo(at)
    elif kind == "device" and name != "/dev/null":
        if not mknode(at):
            return "-"
    before = listing(c.work) | {"outside/" + n for n in listing(c.outside)}

    c.run()
    said = c.said
    quoted = re.escape(name)
    problems = []

    def expect(cond, what):
        if not cond:
            problems.append(what)

    def has(pattern, what):
        expect(re.search(pattern.format(name=quoted), said), "%s not said" % what)

    def content(path):
        return row.normalize(readall(path)) if os.path.isfile(path) and not os.path.islink(path) else None

    ok_status = row.status
    if kind in ("directory", "fifo", "missing", "full") or (kind in ("symlink", "dangling") and row.links == "refuse"):
        # refused or failed
        expect(c.status != 0, "status 0")
        if kind == "full":
            has(row.write, "can't write")
        elif row.links == "refuse" and kind in ("symlink", "dangling"):
            has(r"output file {name} is a symbolic link", "is a symbolic link")
        else:
            has(row.create, "can't create")
        expect(not (row.said and re.search(row.said.format(name=quoted), said)), "a report in a file not written")
    else:
        expect(c.status == ok_status, "status %d, not %d" % (c.status, ok_status))
        if row.said:
            has(row.said, "the report")

    # what the names hold afterwards
    if kind in ("regular", "longname"):
        expect(content(at) == whole, "the name does not hold the whole output")
    elif kind == "full":
        got = content(at)
        if row.stream:
            expect(got is not None and whole.startswith(got) and (got == b"" or got.endswith(b"\n")),
                   "the name holds a cut output: %r" % got)
        else:
            expect(got == OLD, "the old file did not stay as it was: %r" % got)
    elif kind == "symlink":
        expect(os.path.islink(at) if row.links != "replace" else not os.path.islink(at),
               "the link was replaced" if row.links != "replace" else "the link stayed")
        if row.links == "follow":
            expect(content(keep) == whole, "the link's target does not hold the whole output")
        else:
            expect(readall(keep) == KEEP, "the link's target changed")
        if row.links == "replace":
            expect(content(at) == whole, "the name does not hold the whole output")
    elif kind == "hardlink":
        expect(content(at) == whole, "the name does not hold the whole output")
        expect(readall(other) == KEEP, "the other name changed")
    elif kind == "dangling":
        if row.links == "follow":
            expect(os.path.islink(at), "the link was replaced")
            expect(content(new) == whole, "the link's target was not written whole")
        else:
            expect(not os.path.exists(new), "a file was made where the link leads")
        if row.links == "replace":
            expect(content(at) == whole, "the name does not hold the whole output")
        if row.links == "refuse":
            expect(os.path.islink(at), "the link went")
    elif kind == "directory":
        expect(os.path.isdir(at) and not os.path.islink(at) and not os.listdir(at), "the directory changed")
    elif kind == "fifo":
        expect(stat.S_ISFIFO(os.lstat(at).st_mode), "the FIFO went")
    elif kind == "device" and name != "/dev/null":
        expect(stat.S_ISCHR(os.lstat(at).st_mode), "the device went")
    elif kind == "missing":
        expect(not os.path.exists(os.path.join(c.work, "nodir")), "the folder was made")
    expect(readall(keep) == KEEP or (kind == "symlink" and row.links == "follow"), "the file outside changed")

    # nothing cut or temporary is left
    after = listing(c.work) | {"outside/" + n for n in listing(c.outside)}
    allowed = before | {name} | row.also
    if kind == "dangling" and row.links == "follow":
        allowed.add("outside/new.txt")
    left = sorted(n for n in after - allowed if not n.startswith("cfg/"))  # vek's settings
    expect(not left, "left behind: %s" % ", ".join(left))
    if not problems:
        return None
    return "; ".join(problems) + "\n      said: " + said.strip().replace("\n", "\n            ")


def makeinputs(bindir, base):
    """The files some rows read: an intermediate file, generated assembly
    text, the text form of an intermediate file, and one whose header names
    another parser version (the generator reports it, writes its text)."""
    os.makedirs(base)
    with open(os.path.join(base, "t.c"), "wb") as f:
        f.write(C_SOURCE)

    def tool(*argv):
        p = subprocess.run([os.path.join(bindir, argv[0])] + list(argv[1:]), cwd=base, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=TIMEOUT)
        if p.returncode != 0:
            raise Failure("%s: status %d: %s" % (" ".join(argv), p.returncode, p.stderr.decode(errors="replace")))
        return p.stdout

    tool("cpppc", "-m0x3030", "-o", "t.ir", "t.c")
    tool("cgppc", "-o", "t.s", "t.ir")
    ir = readall(os.path.join(base, "t.ir"))
    text = tool("irdump", "t.ir")
    return {
        "ir": ir,
        "gen": readall(os.path.join(base, "t.s")),
        "irtext": text,
        "oldir": ir[:3] + b"\x01" + ir[4:],
    }


def main():
    global TIMEOUT
    ap = argparse.ArgumentParser(description="Every writer against every kind of name at its output.")
    ap.add_argument("--bin", required=True, help="the folder of the built programs")
    ap.add_argument("--only", help="rows to run, by name, comma-separated")
    ap.add_argument("--timeout", type=int, default=TIMEOUT, help="seconds a run may take (default %(default)s)")
    args = ap.parse_args()
    TIMEOUT = args.timeout
    bindir = os.path.abspath(args.bin)
    table = rows()
    if args.only:
        wanted = set(args.only.split(","))
        table = [r for r in table if r.name in wanted]
    failed = 0
    top = tempfile.mkdtemp(prefix="writers_")
    try:
        inputs = makeinputs(bindir, os.path.join(top, "inputs"))
        width = max(len(r.name) for r in table)
        print("%-*s  %s" % (width, "", " ".join("%-9s" % k for k in KINDS)))
        notes = []
        for i, row in enumerate(table):
            cells = []
            try:
                whole = reference(bindir, row, inputs, os.path.join(top, "ref%d" % i))
            except Failure as e:
                notes.append("%s: %s" % (row.name, e))
                failed += len(KINDS)
                print("%-*s  %s" % (width, row.name, "no reference"))
                continue
            for j, kind in enumerate(KINDS):
                base = os.path.join(top, "c%d_%d" % (i, j))
                os.makedirs(base)
                try:
                    why = runcell(bindir, row, kind, inputs, whole, base)
                except Failure as e:
                    why = str(e)
                if why == "-":
                    cells.append("-")
                elif why:
                    cells.append("FAIL")
                    notes.append("%s / %s: %s" % (row.name, kind, why))
                    failed += 1
                else:
                    cells.append("ok")
                shutil.rmtree(base, ignore_errors=True)
            print("%-*s  %s" % (width, row.name, " ".join("%-9s" % c for c in cells)), flush=True)
        for n in notes:
            print("FAIL " + n)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    print("%d cells failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
