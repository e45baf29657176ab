// The coppc program: its command line, failures, the two count-down lines
// (the optimizer's line and .info block), and lines that must come out as
// they went in: outside code, long lines, CR LF files, unterminated lines.
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "platform/interrupt.h"

namespace {

using opttest::ScratchTest;

class Program : public ScratchTest {};

// Heading as the compiler stages write it: three comment lines, then one `.info` pair per earlier
// stage; the expected outputs are built from it by headingwithinfo.
const char* const kHeading =
    "; C Compiler for PowerPC VLE (ORBELT Software)\n"
    "; Parser V4.10.10 - 24 Aug 2012\n"
    "; Generator V4.3.6 - 02 Oct 2012\n"
    "\t.info\t\"cpppc V4.10.10:\"\n"
    "\t.info\n"
    "\t.info\t\"cgppc V4.3.6:\"\n"
    "\t.info\n";

const char* const kOptimizerLine = "; Optimizer V4.3.6 - 02 Oct 2012\n";

// Builds the expected heading as coppc should rewrite it: kOptimizerLine goes after the three
// comment lines, and the given info goes just before the final bare `\t.info\n`, so the caller's
// text ends up after the cgppc record.
std::string headingwithinfo(const std::string& info) {
    std::string h = kHeading;
    size_t third = 0;
    // Steps past three newlines, so `third` points at the first `.info` line; the heading must
    // hold at least three newlines.
    for (int k = 0; k < 3; ++k) third = h.find('\n', third) + 1;
    h.insert(third, kOptimizerLine);
    // The `.info` lines that carry a quoted text do not match `"\t.info\n"`, so rfind lands on the
    // last bare `.info` line.
    size_t second = h.rfind("\t.info\n");
    h.insert(second, info);
    return h;
}

// Code outside a function: nothing looks at it, not even a conditional
// loop or a branch to a name nowhere defined.
const std::string kOutsideCode =
    "\tlwz r3,0(r3) ; outside code stays as written\n"
    "\taddi r3,1\n"
    "L1:\tsubi. r4,r4,1\n"
    "\tbne L1\n"
    "\tbeq L99\n"
    "\tblr\n";

TEST_F(Program, FileWithoutFunctionsComesOutWhole) {
    // A 2000-character line checks that long lines pass through without being cut or split.
    std::string longline = "\tdc.b\t" + std::string(2000, '7');
    // The input mixes `XL:` markers, a blank line, outside code, CR LF endings and a last line
    // with no newline.
    std::string input = std::string(kHeading) +
                        "XL:\n"
                        "\tdc.l\t1\n"
                        "XL:\n"
                        "\n" +
                        longline + "\n" + kOutsideCode +
                        "windows:\r\n"
                        "\tli\tr3,5\r\n"
                        "\tend";
    write("in.s", input);
    opttest::Result r = coppc({"-o", "out.s", "in.s"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // In the output the `XL:` markers and the blank line are gone, CR LF becomes LF, and the
    // unterminated `\tend` gets a newline.
    std::string expected = headingwithinfo("\t.info\n\t.info\t\"coppc V4.3.6:\"\n") +
                           "\tdc.l\t1\n" + longline + "\n" + kOutsideCode +
                           "windows:\n"
                           "\tli\tr3,5\n"
                           "\tend\n";
    EXPECT_EQ(read("out.s"), expected);
}

TEST_F(Program, StatisticsAndInfoRecords) {
    write("in.s", kHeading);
    // The options come in the order -x, -d, but the expected records list -c, -d, -x; -v writes no
    // record and only turns on the count line on standard error.
    opttest::Result r = coppc({"-v", "-c", "-x", "-d", "m0,M2 t0 z9\"q8", "-o", "out.s", "in.s"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "opt: 0 destructions, 0 modifications\n");
    // Only the pairs m0, M2 and t0 survive into the `-d` record; `z9` and the quoted `q8` are
    // dropped, and the spaces become commas.
    EXPECT_EQ(read("out.s"), headingwithinfo("\t.info\n"
                                             "\t.info\t\"coppc V4.3.6:\"\n"
                                             "\t.info\t\" -c\"\n"
                                             "\t.info\t\" -d m0,M2,t0\"\n"
                                             "\t.info\t\" -x\"\n"));
    // standard output without -o
    r = coppc({"in.s"});
    EXPECT_EQ(r.status, 0);
    // Without -o the rewritten text goes to standard output, and without -v no count line is
    // expected.
    EXPECT_EQ(r.out, headingwithinfo("\t.info\n\t.info\t\"coppc V4.3.6:\"\n"));
}

TEST_F(Program, DisableSwitches) {
    opt::Optimizer o;
    // Letters are given in lower case here but queried in upper case; `z9`, `m8` and the reversed
    // `7t` disable nothing.
    opt::parsedisable(o, "m0M0,b3 z9 a2 m8 7t");
    for (const char* code : {"M0", "B3", "Z9", "A2"}) EXPECT_EQ(o.disabled(code), std::string(code) != "Z9") << code;
    EXPECT_FALSE(o.disabled("M8"));
    EXPECT_FALSE(o.disabled("T0"));
    EXPECT_FALSE(o.disabled("M1"));
    EXPECT_EQ(o.disable[12], 1);
    // disablepairs keeps `z7` but drops `q9` and the quoted `x`, and joins what is kept with
    // commas.
    EXPECT_EQ(opt::disablepairs("m0M2,t0 z7 q9 \"x"), "m0,M2,t0,z7");
}

TEST_F(Program, Failures) {
    opttest::Result r = coppc({"nosuch.s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "coppc: can't open nosuch.s\n");

    // a folder opens but cannot be read: no empty output, no success
    ASSERT_EQ(::mkdir("adir", 0755), 0);
    // `adir` is a directory, so reading it fails and no `o.s` may be created.
    r = coppc({"-o", "o.s", "adir"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "coppc: can't open adir\n");
    EXPECT_NE(::access("o.s", F_OK), 0);

    // an empty text is what a failed generator left, never a program: the
    // old output stays
    write("empty.s", "");
    // The old text checks that a failing run leaves an existing output file untouched.
    write("o.s", "old");
    r = coppc({"-o", "o.s", "empty.s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "coppc: empty input file empty.s\n");
    EXPECT_EQ(read("o.s"), "old");

    r = coppc({"-v"});   // no file: nothing to do, which is no success
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The usage text is searched for after a newline, so some other message comes before it on
    // standard error.
    EXPECT_NE(r.err.find("\nusage: coppc [options] file\n"), std::string::npos) << r.err;

    write("in.s", std::string(kHeading) + "\tdc.l\t1\n");
    // Writing to /dev/full fails, which makes the write error reachable without filling a disk.
    r = coppc({"-o", "/dev/full", "in.s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "coppc: can't write /dev/full\n");
    struct stat st {};
    EXPECT_EQ(::stat("/dev/full", &st), 0);   // a device is never removed

    r = coppc({"-o", "nodir/out.s", "in.s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "coppc: can't create nodir/out.s\n");

    // The first function branches to L99, which is defined nowhere; the second function is valid,
    // yet the whole run fails.
    write("bad.s", std::string(kHeading) +
                       "_f:\nFL:\n\tcmpi\tr3,0\n\tbeq\tL99\n\tblr\nFL:\n"
                       "_g:\nFL:\n\tblr\nFL:\n");
    r = coppc({"-o", "out.s", "bad.s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "coppc: bad branch label L99\n");
    // No output file is left behind even though `_g` could have been rewritten.
    EXPECT_FALSE(exists("out.s"));
}

TEST_F(Program, FunctionsLoseTheirMarkersAndUnusedLabels) {
    // `FL:` and `VL:` markers go; L5 directly follows L3, so its uses become L3, including the
    // `dc.l` data word; L7 is never used and goes.
    write("in.s", std::string(kHeading) +
                      "\tswitch\t.vtext\n"
                      "_f:\n"
                      "FL:\n"
                      "\t.dline\t\"a.c:3\"\n"
                      "\tlwz\tr3,0(r4)\n"
                      "VL:\n"
                      "L3:\n"
                      "L5:\n"
                      "\tcmpi\tr3,0\n"
                      "\tbeq\tL5\n"
                      "\tbne\tL3\n"
                      "\tdc.l\tL5\n"
                      "L7:\n"
                      "LL9:\n"
                      "L11:\taddi\tr3,1\n"
                      "\tuse\t(r3)\n"
                      "\tblr\n"
                      "FL:\n"
                      "\t.dendfn\t\"a.c:9-9\"\n");
    opttest::Result r = coppc({"-c", "-o", "out.s", "in.s"});
    EXPECT_EQ(r.status, 0) << r.err;
    // `LL9` stays although nothing branches to it, `L11:` is split from its instruction onto its
    // own line, and the `use` line is dropped.
    EXPECT_EQ(read("out.s"), headingwithinfo("\t.info\n\t.info\t\"coppc V4.3.6:\"\n\t.info\t\" -c\"\n") +
                                 "\tswitch\t.vtext\n"
                                 "_f:\n"
                                 "\t.dline\t\"a.c:3\"\n"
                                 "\tlwz\tr3,0(r4)\n"
                                 "L3:\n"
                                 "\tcmpi\tr3,0\n"
                                 "\tbeq\tL3\n"
                                 "\tbne\tL3\n"
                                 "\tdc.l\tL3\n"
                                 "LL9:\n"
                                 "L11:\n"
                                 "\taddi\tr3,1\n"
                                 "\tblr\n"
                                 "\t.dendfn\t\"a.c:9-9\"\n");
}

TEST_F(Program, DebugLinesInsideAFunctionAreLeftAlone) {
    // The input has no heading, so the expected output gains no optimizer line and no `.info`
    // records.
    write("in.s", "_f:\nFL:\n\tli\tr3,1\n\tswitch\t.debug\nXL:\nL77:\n\tdc.b\t1\nXL:\n\tswitch\t.vtext\n"
                  "\tuse\t(r3)\n\tblr\nFL:\n");
    opttest::Result r = coppc({"-o", "out.s", "in.s"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Inside the `.debug` switch, L77 is kept although nothing branches to it; only the `XL:`
    // markers around it go.
    EXPECT_EQ(read("out.s"), "_f:\n\tli\tr3,1\n\tswitch\t.debug\nL77:\n\tdc.b\t1\n\tswitch\t.vtext\n\tblr\n");
}

TEST_F(Program, InterruptLeavesNoOutput) {
    write("in.s", std::string(kHeading) + "_f:\nFL:\n\tblr\nFL:\n_g:\nFL:\n\tblr\nFL:\n");
    // The interrupt is raised before the run so that coppc sees it while working.
    platform::raiseinterrupt();
    opttest::Result r = coppc({"-o", "out.s", "in.s"});
    // Resetting right after the run keeps the raised interrupt from leaking into later tests.
    platform::resetinterrupt();
    // Status 2 tells an interrupted run apart from the status 1 of the other failures.
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(exists("out.s"));
}

// The input is read to its end: a device that never ends (/dev/zero) or a
// FIFO (which would wait for a writer) is refused at once, and the file of
// the output's name stays as it was.
TEST_F(Program, InputsThatNeverEnd) {
    // A FIFO with no writer would block any open or read, so it must be refused without reading
    // it.
    ASSERT_EQ(::mkfifo("pipe.s", 0600), 0);
    write("out.s", "old\n");
    for (const char* input : {"/dev/zero", "pipe.s"}) {
        opttest::Result r = coppc({"-o", "out.s", input});
        EXPECT_EQ(r.status, 1) << input;
        EXPECT_EQ(r.err, std::string("coppc: can't open ") + input + "\n");
    }
    EXPECT_EQ(read("out.s"), "old\n");
}

}  // namespace
