"""The compiler's readers as rows of the fuzzer (fuzz.py imports READERS).

cpppc on C, cgppc and irdump on intermediate files, coppc and cappc on
generated assembly, qvppc end to end and on its configuration file, qvbuild
on C, and irasm on the text form of intermediate files.
The samples are the small files kept in samples/<kind> and the project's
own inputs: the C of the end-to-end tests and
the benches, the intermediate files cpppc makes of them and those irasm
makes of the generator's fixtures, the assembly cgppc writes for those, the
benches' assembly sources. They are made once per campaign by the row's
setup, with the programs of the campaign's build.

Besides the driver's own verdicts a row may name a check of a run that
ended with status 0: cpppc's file must pass irdump --check, and every row
must have written its output and reported no error (a status 0 without it,
or after an error, is a silent failure).
"""
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

C_TOKENS = [b"struct S { int a; } ", b"#define M(x) x x\n", b"M(M(", b"[65536]", b"[0x7FFFFFFF]",
            b"switch (x) { case 1: ; }", b"\\\n", b"/*", b"*/", b"\"", b"'", b"#if 1\n", b"#endif\n",
            b"#include \"e2e.h\"\n", b"((((", b"))))", b"{{{{", b"}}}}", b"??/", b"_asm(\"nop\\n\");",
            b"@far ", b"@interrupt ", b"union ", b"enum E { A = 0x7FFFFFFF, B };", b"...", b"sizeof(",
            b"\x00", b"\xff", b"long long ", b"double ", b"float ", b"0x80000000", b"-2147483648",
            b"x" * 21000, b"#define L " + b"L " * 12000 + b"\n"]
ASM_TOKENS = [b"\tlwz\tr3,OFST+40000(r1)\n", b"\tdc.l\t", b"\tds.b\t0x7FFFFFFF\n", b"\tswitch\t.text\n",
              b"\tsection\t.text\n", b"\tmacro\n", b"\tendm\n", b"\tif\t1\n", b"\tendif\n", b"\tinclude\t\"x\"\n",
              b"\trept\t100000\n", b"\tendr\n", b"FL:\n", b"\t.dendfn\n", b"\te_b\tL1\n", b"\tse_blr\n",
              b"L1:\n", b"\tequ\t", b"\t.info\t\"", b"\txref\t_x\n", b"\txdef\t_x\n", b";", b"\"", b"'",
              b"\x00", b"\xff", b"@ha", b"@l", b"(r1)", b"\tbl\tc_jrtab\n", b"\talign\t31\n"]
IR_TOKENS = [b"\x00", b"\xff", b"\x96", b"\xd3", b"\xfe", b"\x85\x00", b"\xff\xff\xff\x7f", b"\x00\x00\x00\x80",
             b"\x3b", b"\x22", b"\x0a", b"\xfe\x03\x00x;y"]
TEXT_TOKENS = [b"(", b")", b"[", b"]", b"\"", b"\\x", b"\\", b"\x00", b"header ", b"150 (leaf int [0] 0 0 0)\n",
               b"254 \"x\"\n", b"0x", b"-", b"4294967296", b"t15", b"ptr>", b":31:1", b"=0x7FFFFFFF", b"#",
               b"\"g;x\""]

SAMPLES = {}   # (kind, bindir) -> the samples made for a campaign
FEW = 0        # when not 0: the most files of each source a short run starts from


def read(path):
    with open(path, "rb") as f:
        return f.read()


def cfiles():
    out = []
    for d in ("tests/e2e/progs", "bench/speed", "bench/quality"):
        full = os.path.join(ROOT, d)
        if os.path.isdir(full):
            out += [os.path.join(full, n) for n in sorted(os.listdir(full)) if n.endswith(".c")]
    return out[:FEW] if FEW else out


def irtfiles():
    fixtures = os.path.join(ROOT, "tests/generator/fixtures")
    names = sorted(n for n in os.listdir(fixtures) if n.endswith(".irt")) if os.path.isdir(fixtures) else []
    out = [os.path.join(fixtures, n) for n in names]
    return out[:FEW] if FEW else out


INCLUDES = ["-i" + os.path.join(ROOT, "tests/e2e/include"), "-i" + os.path.join(ROOT, "tests/e2e/progs")]


def quiet(argv, cwd):
    try:
        return subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=120).returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


INTERMEDIATE = {}  # bindir -> the intermediate files


def intermediate(bindir, tmp):
    if bindir not in INTERMEDIATE:
        INTERMEDIATE[bindir] = makeintermediate(bindir, tmp)
    return INTERMEDIATE[bindir]


def makeintermediate(bindir, tmp):
    out = []
    for i, c in enumerate(cfiles()):
        o = os.path.join(tmp, "c%d.ir" % i)
        # named from its own folder: the file holds no path of the checkout,
        # so that a short run has the same samples wherever the tree lies
        if quiet([os.path.join(bindir, "cpppc"), "-m0x3030"] + INCLUDES + ["-o", o, os.path.basename(c)],
                 os.path.dirname(c)) and os.path.exists(o):
            out.append(read(o))
    for i, t in enumerate(irtfiles()):
        o = os.path.join(tmp, "f%d.ir" % i)
        if quiet([os.path.join(bindir, "irasm"), "-o", o, t], tmp) and os.path.exists(o):
            out.append(read(o))
    return out


def make(kind, bindir):
    with tempfile.TemporaryDirectory(prefix="fuzz-samples-") as tmp:
        if kind == "c":
            return [read(p) for p in cfiles()]
        irs = intermediate(bindir, tmp)
        if kind == "ir":
            return irs
        if kind == "irt":
            out = [read(t) for t in irtfiles()]
            for i, b in enumerate(irs[:10]):
                f = os.path.join(tmp, "d%d.ir" % i)
                with open(f, "wb") as w:
                    w.write(b)
                p = subprocess.run([os.path.join(bindir, "irdump"), f], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, cwd=tmp)
                if p.returncode == 0:
                    out.append(p.stdout)
            return out
        out = []  # assembly
        for i, b in enumerate(irs):
            f = os.path.join(tmp, "a%d.ir" % i)
            s = os.path.join(tmp, "a%d.s" % i)
            with open(f, "wb") as w:
                w.write(b)
            if quiet([os.path.join(bindir, "cgppc"), "-o", s, f], tmp) and os.path.exists(s):
                out.append(read(s))
        for d in ("bench/speed", "bench/quality"):
            full = os.path.join(ROOT, d)
            if os.path.isdir(full):
                out += [read(os.path.join(full, n)) for n in sorted(os.listdir(full)) if n.endswith(".s")]
        return out


def setup(kind):
    def prepare(folder, bindir):
        if (kind, bindir) not in SAMPLES:
            SAMPLES[(kind, bindir)] = make(kind, bindir)
    return prepare


def kept(kind):
    """The small files of samples/<kind> (kept in the tree, so that a reader
    has seeds even when the build cannot make its own)."""
    path = os.path.join(HERE, "samples", kind)
    names = sorted(os.listdir(path)) if os.path.isdir(path) else []
    return [read(os.path.join(path, n)) for n in names if n.endswith("." + kind)]


def samples(kind):
    return lambda: kept(kind) + [b for (k, _), v in SAMPLES.items() if k == kind for b in v]


def errorsaid(folder):
    """Whether the run's standard error holds an error (not a warning)."""
    with open(os.path.join(folder, ".out.err"), "rb") as e:
        return any(line.lstrip().lower().startswith((b"#error", b"error")) for line in e.read(1 << 16).splitlines())


def made(name):
    """A run with status 0 must have written its output, and reported no
    error."""
    def check(bindir, folder, status):
        if status == 0 and not os.path.isfile(os.path.join(folder, name)):
            return "status 0 and no " + name
        if status == 0 and errorsaid(folder):
            return "status 0 after an error"
        return None
    return check


def irchecked(bindir, folder, status):
    problem = made("out.ir")(bindir, folder, status)
    if problem or status != 0:
        return problem
    p = subprocess.run([os.path.join(bindir, "irdump"), "--check", "out.ir"], cwd=folder,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if p.returncode != 0:
        return "irdump --check: " + (p.stdout + p.stderr).decode(errors="replace")[:400]
    return None


def anything(data, sandboxed):
    return True


def nopaths(data, sandboxed):
    """A configuration names folders the passes write in: without a sandbox
    only names inside the run's folder."""
    return sandboxed or not (b"/" in data or b"\\" in data or b"~" in data or b".." in data)


QVF_TOKENS = [b"-m", b"-mx:", b":", b",", b"+debug", b"+a", b"\"", b"'", b"#", b"&", b"-p", b"-g", b"-o", b"-a",
              b"-ce", b"-cl", b"-co", b"-t", b"-d", b"-i", b"-ex", b"-x", b"-v", b"-no", b"-s", b"\n", b"\x00",
              b"\xff", b"x" * 3000, b",,,,,,,,,,"]


def confsetup(folder, bindir):
    with open(os.path.join(folder, "m.c"), "w") as f:
        f.write("int total;\nint main(void) { return total; }\n")


def row(name, program, kind, file, tokens, argv, check):
    return dict(name=name, program=program, samples=samples(kind), file=file, setup=setup(kind), tokens=tokens,
                safe=anything, check=check, run=lambda b, f: (argv(b), b""))


READERS = [
    row("cpppc", "cpppc", "c", "in.c", C_TOKENS,
        lambda b: [os.path.join(b, "cpppc"), "-m0x3030"] + INCLUDES + ["-o", "out.ir", "in.c"], irchecked),
    row("cgppc", "cgppc", "ir", "in.ir", IR_TOKENS,
        lambda b: [os.path.join(b, "cgppc"), "-o", "out.s", "in.ir"], made("out.s")),
    row("coppc", "coppc", "s", "in.s", ASM_TOKENS,
        lambda b: [os.path.join(b, "coppc"), "-o", "out.s", "in.s"], made("out.s")),
    row("cappc", "cappc", "s", "in.s", ASM_TOKENS,
        lambda b: [os.path.join(b, "cappc"), "-o", "out.o", "in.s"], made("out.o")),
    row("qvppc", "qvppc", "c", "in.c", C_TOKENS,
        lambda b: [os.path.join(b, "qvppc"), "-t", "."] + INCLUDES + ["in.c"], made("in.o")),
    # the program builder: the driver, then the assembler on one unit with the
    # start-up code and the run-time library
    row("qvbuild", "qvbuild", "c", "main.c", C_TOKENS,
        lambda b: [os.path.join(b, "qvbuild")] + INCLUDES + ["-o", "prog.o", "main.c"], made("prog.o")),
    row("irasm", "irasm", "irt", "in.irt", TEXT_TOKENS,
        lambda b: [os.path.join(b, "irasm"), "-o", "out.ir", "in.irt"], made("out.ir")),
    dict(name="qvppcconf", program="qvppc", samples=lambda: kept("qvf"), file="in.qvf", setup=confsetup,
         tokens=QVF_TOKENS, safe=nopaths,
         check=lambda b, f, status: "status 0 after an error" if status == 0 and errorsaid(f) else None,
         run=lambda b, f: ([os.path.join(b, "qvppc"), "-f", "in.qvf", "-t", ".", "-co", ".", "+debug", "m.c"], b"")),
    row("irdump", "irdump", "ir", "in.ir", IR_TOKENS,
        lambda b: [os.path.join(b, "irdump"), "--check", "--debug", "in.ir"],
        lambda b, f, status: "status 0 after an error" if status == 0 and errorsaid(f) else None),
]
