// The text writer (putasm, sections, helper references) and the support
// routines (register sets, number and label texts, messages, panics).
#include <cmath>
#include <cstring>

#include "harness.h"

namespace cgtest {
namespace {

// A generator whose text goes to a scratch file.
struct WriterRig {
    // Constructed before G, so it exists when the constructor body runs; the tests read out.s and
    // e.txt back through it by the same relative names the generator writes.
    Scratch s;
    cg::Gen G;
    // Only "-no" and "-bss" are recognized, each setting its option to 1; any other flag is
    // ignored, and the default gives a generator with both options off.
    explicit WriterRig(std::vector<std::string> flags = {}) {
        for (const std::string& f : flags) {
            if (f == "-no") G.opt.no = 1;
            if (f == "-bss") G.opt.bss = 1;
        }
        // The writer is given both the stream and its descriptor, and the sections are set up only
        // afterwards, so each rig starts from an empty out.s, since mode "w" truncates.
        G.w.file = std::fopen("out.s", "w");
        G.w.fd = fileno(G.w.file);
        cg::initsections(G);
    }
    std::string text() {
        // Passing -1 to outbyte pushes out the buffered text; reading out.s without it could miss
        // what the writer still holds.
        cg::outbyte(G, -1);
        return s.read("out.s");
    }
};

// One putasm call: a format, its arguments and the exact text expected once the rig is flushed.
struct PutasmCase {
    const char* format;
    std::vector<cg::AsmArg> args;
    const char* text;
};

// Control bytes expand too: \7 gives a bl to a c_ helper, \x0f, \x0e and \x0b stand for add, cmp
// and mr before the letters that follow, \5 with one more byte names a register (\1 gives r14,
// \x12 gives r31), bytes from 0x80 up pass through, and %E to %T write quoted debug directives.
TEST(Putasm, Notation) {
    // Worked readings: %i writes 70000 as 4464, that is 70000 − 65536, %u turns −1 into 65535 and
    // %o writes 8 as 10; a leading space becomes a tab, $ becomes *, / starts a ; comment, and {,
    // } and ~ become $, / and _; \6 encloses text copied unchanged; %% gives %, and an unknown
    // conversion such as %q is copied. Each format ends in ;, which becomes the newline.
    std::vector<PutasmCase> cases = {
        {"%n;", {8}, "L01\n"},
        {"%n;", {10}, "L21\n"},
        {"%n;", {66}, "L201\n"},
        {"%p;", {"<@main"}, "_main\n"},
        {"%p;", {"<wf"}, "_wf\n"},
        {"%p;", {">5<x"}, "L5_x\n"},
        {"%p;", {"<'^d"}, "_d\n"},
        {"%p;", {"<!x"}, "_x\n"},
        {"%i;", {70000}, "4464\n"},
        {"%i;", {-1}, "-1\n"},
        {"%u;", {-1}, "65535\n"},
        {"%o;", {8}, "10\n"},
        {"%l;", {-5}, "-5\n"},
        {" dc.l $+4;", {}, "\tdc.l\t*+4\n"},
        {" x / a b;", {}, "\tx\t; a b\n"},
        {"x{y}z~;", {}, "x$y/z_\n"},
        {"\6a b;c/$\6;", {}, "a b;c/$\n"},
        {"%%%~;", {}, "%~\n"},
        {"%q;", {}, "%q\n"},
        {"\7c~fadd;", {}, "\tbl\tc_fadd\n"},
        {"\x0fi r3,r3,1;", {}, "\taddi\tr3,r3,1\n"},
        {"\x0e" "w r3,r4;\x0bL;", {}, "\tcmpw\tr3,r4\n\tmrL\n"},
        {"\5\1,\5\x12;", {}, "r14,r31\n"},
        {"\x80\xFF;", {}, "\x80\xFF\n"},
        {"%E;", {}, "\t.dentry\t\"\"\n"},
        {"%F%p:%l-%l;", {"\6t.c\6", 3, 3}, "\t.dendfn\t\"t.c:3-3\"\n"},
        {"%G%p;", {"\6d/t.c\6"}, "\t.dfile\t\"d/t.c\"\n"},
        {"%Ix:1.2;", {}, "\t.dline\t\"x:1.2\"\n"},
        {"%Jt.c%~main:1-2;", {}, "\t.dstart\t\"t.c~main:1-2\"\n"},
        {"%Q%p%~%p:%u;", {"\6t.c\6", "main", 0}, "\t.dquit\t\"t.c~main:0\"\n"},
        {"%Tt.c%~main;", {}, "\t.dtable\t\"t.c~main\"\n"},
        {"%S;", {"x"}, "\t.dstring\t\"~x\"\n"},
        {"%O\6t.c\6:0\",%p;", {">2"}, "\t.dopt\t\"t.c:0\",L2\n"},
    };
    // A fresh rig per case: putasm carries unfinished state from one call to the next, so a case
    // ending mid-line would leak into the following one.
    for (const PutasmCase& c : cases) {
        WriterRig w;
        // putasm takes the arguments as a pointer and a count; every case here must give result 1.
        EXPECT_EQ(cg::putasm(w.G, c.format, c.args.data(), c.args.size()), 1);
        EXPECT_EQ(w.text(), c.text) << c.format;
    }
}

// A % at the end of one call takes its conversion character from the next call, and %l writes
// 70000 whole where %i would cut it to 16 bits.
TEST(Putasm, StateCarriesAcrossCalls) {
    WriterRig w;
    cg::putasm(w.G, "x%");
    cg::putasm(w.G, "l;", {70000});  // the conversion character comes with the next call
    // The backtick stops the call with result 0: neither b nor the ; after it is written, so the
    // line is ended by the ; that opens the next call.
    EXPECT_EQ(cg::putasm(w.G, "a`b;"), 0);
    // A \6 with no partner in this argument opens a verbatim run that goes on into the next call's
    // format until its \6; after that, the space before y is a tab again.
    cg::putasm(w.G, ";%p", {"\6 verbatim"});
    cg::putasm(w.G, " run\6 y;");
    EXPECT_EQ(w.text(), "x70000\na\n verbatim run\ty\n");
}

// Without -no, every stay in the debug section is followed by a pair of XL: lines before the next
// switch or the end; with -no only the switch lines are written. The debug section is switched to
// even on first use, with no declaration line.
TEST(Sections, DebugSectionBetweenMarkers) {
    for (bool no : {false, true}) {
        WriterRig w(no ? std::vector<std::string>{"-no"} : std::vector<std::string>{});
        cg::usesection(w.G, cg::SK_DEBUG);
        cg::usesection(w.G, cg::SK_TEXT);
        cg::usesection(w.G, cg::SK_DEBUG);
        cg::putend(w.G);
        if (no)
            EXPECT_EQ(w.text(), "\tswitch\t.debug\n\tswitch\t.text\n\tswitch\t.debug\n\tend\n");
        else
            EXPECT_EQ(w.text(), "\tswitch\t.debug\nXL:\nXL:\n\tswitch\t.text\n\tswitch\t.debug\nXL:\nXL:\n\tend\n");
    }
}

// The first use of a section writes its declaration, "name: section ...", and later uses write a
// switch; using the current section again writes nothing.
TEST(Sections, DeclaredOnceThenSwitched) {
    WriterRig w;
    cg::usesection(w.G, cg::SK_SDATA);
    cg::usesection(w.G, cg::SK_TEXT);
    cg::usesection(w.G, cg::SK_SDATA);
    cg::usesection(w.G, cg::SK_SDATA);
    cg::usesection(w.G, cg::SK_CONST);
    EXPECT_EQ(w.text(), ".sdata:\tsection\t.data,-long\n\tswitch\t.text\n\tswitch\t.sdata\n.const:\tsection\t.text\n");
    // pendingmask ends equal to SK_CONST, the kind last used.
    EXPECT_EQ(w.G.w.pendingmask, cg::SK_CONST);
    // a new section of the same name (split function sections)
    WriterRig n;
    // With curkind at -1 no section is current, and SK_VTEXT writes its own declaration with ,new
    // rather than a switch.
    n.G.w.curkind = -1;
    cg::usesection(n.G, cg::SK_VTEXT);
    EXPECT_EQ(n.text(), ".vtext:\tsection\t.text,new\n");
}

// With -bss, a request for SK_BSS is served by the data section: that section is already current,
// so nothing is written and pendingmask stays SK_DATA.
TEST(Sections, NoBssUsesData) {
    WriterRig w({"-bss"});
    cg::usesection(w.G, cg::SK_DATA);
    cg::usesection(w.G, cg::SK_BSS);
    EXPECT_EQ(w.text(), "\tswitch\t.data\n");
    EXPECT_EQ(w.G.w.pendingmask, cg::SK_DATA);
}

// A helper name ends at ; or ?, so fadd;x and fadd count as one helper; putxrefs then writes one
// xref per helper with the c_ prefix, dmul first though it was added second.
TEST(Helpers, OneReferenceEach) {
    WriterRig w;
    cg::xrefhelper(w.G, "fadd;x");
    cg::xrefhelper(w.G, "dmul?y");
    cg::xrefhelper(w.G, "fadd");
    cg::putxrefs(w.G);
    EXPECT_EQ(w.text(), "\txref\tc_dmul\n\txref\tc_fadd\n");
}

TEST(Support, RegisterSets) {
    cg::RegSet s;
    cg::setadd(s, 0);
    EXPECT_FALSE(cg::setvalid(s)) << "adding code 0 changes nothing";
    // setlive makes the set valid without putting code 0 in it.
    cg::setlive(s);
    EXPECT_TRUE(cg::setvalid(s));
    EXPECT_FALSE(cg::setin(s, 0));
    cg::setclear(s);
    cg::setadd(s, 65);  // r3:r4
    EXPECT_TRUE(cg::setin(s, cg::gpr(3)));
    EXPECT_TRUE(cg::setin(s, cg::gpr(4)));
    EXPECT_TRUE(cg::setin(s, 65));
    cg::setdel(s, cg::gpr(4));
    EXPECT_FALSE(cg::setin(s, 65)) << "a pair is in only when both are";
    cg::setadd(s, 93);
    cg::setadd(s, 200);
    EXPECT_FALSE(cg::setin(s, 93)) << "codes beyond the 72 bits have no bit";
    cg::RegSet a, b;
    cg::setrange(a, true, cg::gpr(3), cg::gpr(12));
    cg::setrange(b, true, cg::gpr(10), cg::gpr(14));
    // Removing r10–r14 from r3–r12 leaves r3–r9: r9 stays, r10 goes.
    cg::setandnot(a, b);
    EXPECT_TRUE(cg::setin(a, cg::gpr(9)));
    EXPECT_FALSE(cg::setin(a, cg::gpr(10)));
    // XOR of a set with itself empties it.
    cg::setxor(a, a);
    EXPECT_FALSE(cg::setnonempty(a));
    EXPECT_EQ(cg::classmask(0x4A), cg::LK_REUSABLE | cg::LK_REG);
    EXPECT_EQ(cg::classmask(0xB8), cg::LK_CONST | cg::LK_REG | cg::LK_ADDR);
    EXPECT_EQ(cg::combine(0x30, 0x20), 0x20u);
    EXPECT_EQ(cg::combine(0x08, 0x20), 0x20u);
}

TEST(Support, Texts) {
    // A negative base writes the value signed, a positive one unsigned: −5 in base 10 is 2^32 − 5
    // = 4294967291. numtext16 uses the low 16 bits, so 0x18000 gives 0x8000, which is −32768
    // signed and 32768 unsigned.
    EXPECT_EQ(cg::numtext32(-5, -10), "-5");
    EXPECT_EQ(cg::numtext32(-5, 10), "4294967291");
    EXPECT_EQ(cg::numtext32(INT32_MIN, -10), "-2147483648");
    EXPECT_EQ(cg::numtext32(255, 16), "ff");
    EXPECT_EQ(cg::numtext16(0x18000, -10), "-32768");
    EXPECT_EQ(cg::numtext16(0x18000, 10), "32768");
    EXPECT_EQ(cg::labeltext(8), ">01");
    EXPECT_EQ(cg::labeltext(0), ">");
    EXPECT_EQ(cg::genregname(cg::gpr(3)), "r3");
    // From r14 up the name comes back as the two-byte \5 code that putasm expands (\5\1 printed
    // r14 in the notation table); 94 names r1, and the pair 65 has no single name, giving ?.
    EXPECT_EQ(cg::genregname(cg::gpr(14)), "\x05\x01");
    EXPECT_EQ(cg::genregname(cg::fpr(2)), "fr2");
    EXPECT_EQ(cg::genregname(94), "r1");
    EXPECT_EQ(cg::genregname(65), "?");
    uint8_t b[8];
    // unpackdouble fills all 8 bytes; here its result matches the count of nonzero bytes: 1 for
    // 1.0, 2 for −3.0 and 0 for 0.0.
    EXPECT_EQ(cg::unpackdouble(1.0, b), 1);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{0, 0x80, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cg::unpackdouble(-3.0, b), 2);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{0x80, 0xC0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cg::unpackdouble(0.0, b), 0);
}

// floatbits takes a double's bit pattern and must give the same float bits as the host's
// conversion, across values at and near the largest float, a subnormal and an underflow to zero,
// an overflow, negative zero, a NaN and 16777217, which lies halfway between the floats 16777216
// and 16777218.
TEST(Support, FloatsRoundToNearest) {
    // the host's conversion is the oracle
    for (double d : {1.0, 0.1, -0.1, 3.4028235677973366e38, 3.4028235e38, 1e-45, 1e-46, 1e300, -0.0,
                     std::nan(""), 16777217.0}) {
        uint64_t bits;
        // memcpy reads the bit patterns without aliasing through pointers.
        std::memcpy(&bits, &d, 8);
        float f = static_cast<float>(d);
        uint32_t want;
        std::memcpy(&want, &f, 4);
        EXPECT_EQ(cg::floatbits(bits), want) << d;
    }
    EXPECT_EQ(cg::floatbits(0x3FB999999999999Aull), 0x3DCCCCCDu);
    EXPECT_EQ(cg::floatbits(0x47EFFFFFF0000000ull), 0x7F800000u) << "halfway above the largest float";
}

// opt.ge picks the message form: file:line:1: when set, otherwise #error with the program name,
// then file:line and a tab; both forms show the function text "<@main" as @main() and set
// G.errors.
TEST(Support, MessagesInBothForms) {
    Scratch s;
    for (bool ge : {false, true}) {
        cg::Gen G;
        G.opt.ge = ge;
        G.fn.nametext = "<@main";
        G.rd.srcname = "t.c";
        G.rd.line = 12;
        // The tool context is reset and the program name set before each message, since the #error
        // form prints cgppc.
        tl::resettoolcontext();
        tl::initprogname("cgppc");
        testing::internal::CaptureStderr();
        cg::generror(G, "bad ", "x");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, ge ? "t.c:12:1: @main() bad x\n" : "#error cgppc t.c:12\t@main() bad x\n");
        EXPECT_TRUE(G.errors);
    }
}

// With an error file open, genpanic writes its message to that file, tells stderr only where
// errors went, adds a ;PANIC line after the text already in out.s, and quits; runmain turns that
// quit into status 1, so the lambda never reaches its end.
TEST(Support, PanicWritesIntoTheText) {
    WriterRig w;
    tl::resettoolcontext();
    tl::initprogname("cgppc");
    w.G.opt.errfile = "e.txt";
    ASSERT_TRUE(w.G.errfile.open("e.txt"));
    w.G.errfp = w.G.errfile.fp();
    cg::putasm(w.G, " nop;");
    testing::internal::CaptureStderr();
    int status = tl::runmain([&]() -> int { cg::genpanic(w.G, "EOF"); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "errors reported in e.txt\n");
    EXPECT_EQ(w.s.read("e.txt"), "#error cgppc:0\tPANIC! EOF\n");
    EXPECT_EQ(w.s.read("out.s"), "\tnop\n\t;PANIC EOF\n");
}

TEST(Support, TreeQueries) {
    // Operator codes are checked as plain numbers; asgnop gives 0 for 149, a code with no
    // assignment form.
    EXPECT_TRUE(cg::isasgn(136));
    EXPECT_TRUE(cg::isasgn(146));
    EXPECT_FALSE(cg::isasgn(143));
    EXPECT_TRUE(cg::iscond(157));
    EXPECT_FALSE(cg::iscond(151));
    EXPECT_EQ(cg::asgnop(222), 142);
    EXPECT_EQ(cg::asgnop(160), 138);
    EXPECT_EQ(cg::asgnop(149), 0);
    EXPECT_EQ(cg::inplaceop(108), 114);
    EXPECT_EQ(cg::inplaceop(67), 115);
    cg::Gen G;
    // namekind reads the prefix of a name text: "<'^d" gives 'r', "<^d" gives 'n' once hdr.single
    // is set, and a plain "<x" gives 0.
    EXPECT_EQ(cg::namekind(G, "<@main"), 'n');
    EXPECT_EQ(cg::namekind(G, "<'^d"), 'r');
    G.hdr.single = true;
    EXPECT_EQ(cg::namekind(G, "<^d"), 'n');
    EXPECT_EQ(cg::namekind(G, ">5<wf"), 'w');
    EXPECT_EQ(cg::namekind(G, "<x"), 0);
    // An empty name counts as an alias, as does one with ' right after <.
    EXPECT_TRUE(cg::isaliasname(""));
    EXPECT_TRUE(cg::isaliasname("<'port"));
    EXPECT_FALSE(cg::isaliasname("<port"));
    const uint8_t be[] = {0x12, 0x34};
    // readbe16 reads big-endian: 0x12, 0x34 gives 0x1234.
    EXPECT_EQ(cg::readbe16(be), 0x1234);
}

TEST(CodeStore, TextAcrossChunks) {
    cg::CodeStore st;
    st.restart();
    std::string text(1200, 'a');
    // A letter every 7 places, from a cycle of 20, makes a piece that is read twice or out of
    // place show up in the comparison.
    for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('b' + i % 20);
    st.addchars(text);
    st.addchars("`");
    // claim returns where the text written since restart begins, 1 here, and leaves nothing
    // pending.
    uint32_t start = st.claim();
    EXPECT_EQ(start, 1u);
    EXPECT_FALSE(st.pending());
    st.setread(start);
    std::string back;
    bool ok = true;
    // takeline may return the text in several pieces; they are joined until the backtick appears.
    while (back.find('`') == std::string::npos) {
        std::string_view piece = st.takeline(ok);
        ASSERT_TRUE(ok);
        back += piece;
    }
    EXPECT_EQ(back, text + "`");
    st.takeline(ok);
    EXPECT_FALSE(ok) << "no chunk after the last";
}

// A node's text that begins when the writing has just filled a chunk: its
// claimed position is the chunk's closing NUL, and reading it back must give
// the text in the next chunk, not an empty one (a loop's start was lost so).
TEST(CodeStore, TextClaimedAtAChunkEnd) {
    cg::CodeStore st;
    st.restart();
    st.addchars(std::string(cg::CodeStore::kChunk - 3, 'x') + "`");
    st.claim();
    ASSERT_EQ(st.writepos() % cg::CodeStore::kChunk, cg::CodeStore::kChunk - 1);
    st.addchars(" mtctr r3;`");
    uint32_t start = st.claim();
    st.setread(start);
    bool ok = false;
    std::string_view line = st.takeline(ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(line, " mtctr r3;`");
}

}  // namespace
}  // namespace cgtest
