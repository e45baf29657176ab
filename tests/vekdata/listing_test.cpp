// Source listings with counts and code, the line language's code listing,
// declaration texts and the line lookups.
#include "datafixture.h"

#include <cstring>
#include <filesystem>

#include "vek/core/debuginfo/lookup.h"

using Listing = DataFixture;

// print takes a file:first:last range and lists each source line as its number, two spaces and the
// text; the cases below show clamping at both ends, function names as ranges, and the errors for
// words, unknown functions and missing frames.
TEST_F(Listing, SourceLinesOfARange) {
    EXPECT_EQ(run("print fx.c:3:5"), "3  /* line 3 */\n4  /* line 4 */\n5  /* line 5 */\n");
    EXPECT_EQ(run("print 22"), "22  /* line 22 */\n");   // the current frame's file
    EXPECT_EQ(run("print fx.c:29:100000"), "29  /* line 29 */\n30  /* line 30 */\n");
    // a range wholly past the end is clamped to the last line
    EXPECT_EQ(run("print fx.c:99"), "30  /* line 30 */\n");
    EXPECT_EQ(run("print fx.c:99:120"), "30  /* line 30 */\n");
    // and a range from line 0 starts at the first
    EXPECT_EQ(run("print fx.c:0:2"), "1  /* line 1 */\n2  /* line 2 */\n");
    // A function name stands for the lines the function spans, so g() lists the same text as
    // fx.c:21:30.
    EXPECT_EQ(run("print g()"), run("print fx.c:21:30"));
    EXPECT_EQ(run("print nosuch"),
              "#error: print: nosuch is no source location (print file:first:last lists lines; x nosuch shows a "
              "variable)\n");
    // h() has no record, so a function form with a line is refused by name rather than treated as
    // a bad location.
    EXPECT_EQ(run("print h():3"), "#error: h(): function not found\n");
    // a bare line with no current function says which file form to use
    d->frames.clear();
    EXPECT_EQ(run("print 5"), "#error: incorrect argument: 5 (no current function: name the file, file:5)\n");
    EXPECT_EQ(run("print fx.c:5"), "5  /* line 5 */\n");
}

TEST_F(Listing, CodeLinesUnderTheirSourceLine) {
    // 0x100 holds _main: a label line, then the 2-byte instruction with its
    // two byte pairs and seven blank slots.
    const std::string insn = "    0x00000100 4444" + std::string(14, ' ') + " ";
    // /a puts each source line's code under it, address first; out.substr below keeps just the
    // first two output lines, each with its newline.
    const std::string out = run("print /a fx.c:1:2");
    // The label line leaves the byte column blank, 17 spaces wide, before _main:, where an
    // instruction line has its bytes and padding.
    EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1),
              "1  /* line 1 */\n    0x00000100 " + std::string(17, ' ') + "_main:\n")
        << out;
    EXPECT_NE(out.find(insn), std::string::npos) << out;
    EXPECT_NE(out.find("2  /* line 2 */\n    0x00000102 4444"), std::string::npos) << out;
}

TEST_F(Listing, CountsAndPercentages) {
    // Finds the first Line or Start record for a source line; the test dereferences the result at
    // once, so each line it asks for must have one.
    auto rec = [&](uint32_t line) {
        for (vek::LineRecord* r : d->di().lines)
            if (r->line == line && (r->kind == vek::kind::Line || r->kind == vek::kind::Start)) return r;
        return static_cast<vek::LineRecord*>(nullptr);
    };
    // While every count is zero, perf gives each function a plain "0  calls" with no ratio or
    // percentage.
    EXPECT_EQ(run("perf"), "Functions in file: fx.c\n    main() 0  calls\n    f() 0  calls\n    g() 0  calls\n");
    rec(1)->hits = 617;
    rec(11)->hits = 617;
    rec(21)->hits = 0;
    rec(2)->hits = 3;
    EXPECT_EQ(run("perf"), "Functions in file: fx.c\n"
                           "    main()  617 / 1234  calls =  50.00%\n"
                           "    f()  617 / 1234  calls =  50.00%\n"
                           "    g()    0 / 1234  calls =   0.00%\n");
    EXPECT_EQ(run("print /p fx.c:1:4"), "617 / 620 =  99.51% | 1  /* line 1 */\n"
                                        "  3 / 620 =   0.48% | 2  /* line 2 */\n"
                                        "  0 / 620 =   0.00% | 3  /* line 3 */\n"
                                        "                    | 4  /* line 4 */\n");
    run("perf /z fx.c:1:1");
    EXPECT_EQ(rec(1)->hits, 0u);
    EXPECT_EQ(rec(2)->hits, 3u);
    // Without a range, perf /z clears every record.
    run("perf /z");
    EXPECT_EQ(rec(11)->hits, 0u);
    EXPECT_EQ(rec(2)->hits, 0u);
    // With a total of zero no ratio can be formed, so only the count is shown.
    EXPECT_EQ(run("print /p fx.c:2:2"), "0 | 2  /* line 2 */\n");
    // percenttext returns a six-character field with two decimals; 617 of 1234 is exactly 50.00.
    EXPECT_EQ(vek::percenttext(617, 1234), " 50.00");
    // Both operands at the 32-bit maximum still give 100.00, so the ratio stays exact at the top
    // of the range.
    EXPECT_EQ(vek::percenttext(0xFFFFFFFF, 0xFFFFFFFF), "100.00");
}

TEST_F(Listing, LineLanguage) {
    // runline with "e start , end" lists code from start to end and writes it to host.text; three
    // lines come from 0x100 to 0x104.
    vek::runline(*d, "e 0x100 , 0x104", true);
    EXPECT_EQ(std::count(host.text.begin(), host.text.end(), '\n'), 3) << host.text;
    host.text.clear();
    // A range whose start equals its end lists nothing.
    vek::runline(*d, "e 0x104 , 0x104", true);
    EXPECT_EQ(host.text, "");
    // Braces group commands split by ';'; "#2" asks for two lines and the bare e that follows goes
    // on from there.
    vek::runline(*d, "{e 0x106, #2; e}", true);
    EXPECT_EQ(std::count(host.text.begin(), host.text.end(), '\n'), 4) << host.text;   // two, then two more
    host.text.clear();
    // An unknown command is echoed whole, arguments included, in the error.
    vek::runline(*d, "q 1", true);
    EXPECT_EQ(host.text, "#error: unknown command: q 1\n");
    host.text.clear();
    vek::runline(*d, "e 0xfffffffe, #5", true);   // ends at the top of memory
    // Two bytes below the top there is room for one line only, and the listing stops there instead
    // of wrapping to address 0.
    EXPECT_EQ(std::count(host.text.begin(), host.text.end(), '\n'), 1) << host.text;
}

TEST_F(Listing, LineAddresses) {
    uint32_t a = 0;
    EXPECT_TRUE(vek::lineaddress(*d, "fx.c", 12, -1, a));
    EXPECT_EQ(a, 0x112u);
    host.text.clear();
    EXPECT_FALSE(vek::lineaddress(*d, "fx.c", 5, -1, a));
    EXPECT_EQ(host.text, "#error: source line not found\n");
    const vek::FileRecord& file = *d->di().files[0];
    host.boxes.clear();
    // showlineaddr reports a found address in a box but a missing one on the text output, so each
    // case clears and checks a different buffer.
    vek::showlineaddr(*d, file, 22);
    EXPECT_EQ(host.boxes, "Address of: 0x122\n");
    host.text.clear();
    vek::showlineaddr(*d, file, 5);
    EXPECT_EQ(host.text, "#error:  No code at that location\n");
}

// A file named with more or fewer of its directories than its record holds
// (a program built as src/prog.c, broken at prog.c:23) is still found.
TEST_F(Listing, FilesByTheirLastPathComponents) {
    // Each case pairs a recorded name with a typed name; a match needs whole trailing path
    // components to agree, so rog.c and myprog.c do not match prog.c, a leading ./ is ignored, and
    // an empty name matches nothing.
    struct Case {
        const char* recorded;
        const char* given;
        bool same;
    };
    const Case cases[] = {
        {"prog.c", "prog.c", true},        {"src/prog.c", "prog.c", true},   {"prog.c", "src/prog.c", true},
        {"/home/u/src/prog.c", "src/prog.c", true}, {"./prog.c", "prog.c", true}, {"src/prog.c", "./prog.c", true},
        {"src/prog.c", "rog.c", false},    {"myprog.c", "prog.c", false},   {"src/prog.c", "lib/prog.c", false},
        {"prog.c", "", false},             {"prog.c", "prog.h", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vek::filenamematches(c.recorded, c.given), c.same) << c.recorded << " / " << c.given;
    // the program as built from the folder above src/
    std::filesystem::create_directories("src");
    // The source is written under src/ and the record renamed to src/fx.c, so lookups must find
    // the file through the recorded directory.
    dir->write("src/fx.c", fxsource());
    d->di().files[0]->name = "src/fx.c";
    EXPECT_EQ(run("print fx.c:3:3"), "3  /* line 3 */\n");
    EXPECT_EQ(run("print src/fx.c:4:4"), "4  /* line 4 */\n");
    // A different directory in front of the same name is not matched, and the file is reported as
    // not found.
    EXPECT_EQ(run("print lib/fx.c:4:4"), "#error: file not found: lib/fx.c\n");
    // A file name with a function, fx.c:g(), lists the same lines as the full path with g's line
    // range.
    EXPECT_EQ(run("print fx.c:g()"), run("print src/fx.c:21:30"));
}

TEST(Declarations, Texts) {
    struct Case {
        uint8_t sclass;
        uint32_t type;
        std::vector<uint32_t> steps;
        const char* decl;
        const char* var;
        uint32_t bitword = 0;
        const char* tag = nullptr;
    };
    // a declaration names the type as the source does: an int-unit
    // bit-field (always unsigned) and an enum of one byte
    const Case cases[] = {
        {0, 34, {}, "unsigned int p:32", "long bit-field p", 32},
        {0, 75, {}, "enum small p", "(char) enum small p", 0, "small"},
        {1, 0xD0000018, {4, 0}, "static int *p[4]", "static int *p[4]"},
        {6, 0xD0000018, {4, 0}, "int *p[4]", "extern int *p[4]"},
        {16, 0xD0000018, {4, 0}, "static auto int *p[4]", "static auto int *p[4]"},
        {0, 0x70000018, {0, 4}, "int (*p)[4]", "int (*p)[4]"},
        {0, 0x40000009, {0}, "char *p", "char *p"},
        {0, 0xF0000018, {2, 3}, "int p[2][3]", "int p[2][3]"},
    };
    // The aggregate lives inside the loop body, and v.desc.agg points to it only while both calls
    // for that case run.
    for (const Case& c : cases) {
        vek::VarRecord v;
        v.name = "p";
        v.sclass = c.sclass;
        v.type = c.type;
        v.desc.steps = c.steps;
        v.desc.bitword = c.bitword;
        vek::AggregateDescriptor agg;
        if (c.tag) {
            agg.tag = c.tag;
            v.desc.agg = &agg;
        }
        // decltext and vardecl differ only where the expected texts do: the bit-field and one-byte
        // enum, and storage class 6, which only vardecl writes as extern.
        EXPECT_EQ(vek::decltext(v), c.decl);
        EXPECT_EQ(vek::vardecl(v), c.var);
    }
}

TEST(Declarations, Trees) {
    vek::AggregateDescriptor inner, outer;
    inner.tag = "pt";
    vek::VarRecord x, y, pos, next, p;
    x.name = "x";
    x.type = 24;
    y.name = "y";
    y.type = 26;
    inner.members = {x, y};
    outer.tag = "node";
    pos.name = "pos";
    pos.type = 72;
    pos.desc.agg = &inner;
    next.name = "next";
    // next's struct is outer itself, so the tree must name it without writing it out again.
    next.type = 0x40000048;
    next.desc.steps = {0};
    next.desc.agg = &outer;
    // outer takes its members after next already points to it, so the copy of next inside outer
    // still refers to outer.
    outer.members = {pos, next};
    p.name = "n";
    p.sclass = 1;
    p.type = 72;
    p.desc.agg = &outer;
    // Later members line up under the first; a pointer's struct is not
    // written out (it may be the struct itself).
    EXPECT_EQ(vek::decltree(p, 0), "static struct node {struct pt {int x;\n"
                                   "                               unsigned int y;\n"
                                   "                    } pos;\n"
                                   "                    struct node *next;\n"
                                   "} n");
}

TEST(Defines, TableOfAModule) {
    vek::DebugInfo di;
    vek::adddebugrecord(di, 0x00, vek::kind::Module, "m.c");
    vek::adddebugrecord(di, 0x40, vek::kind::Module, "n.c");
    // Only Xref records whose text begins "x#" become defines; "xyNOT" does not, and each define
    // goes to the module whose address range holds it, m.c from 0x00 and n.c from 0x40.
    vek::adddebugrecord(di, 0x10, vek::kind::Xref, "x#FOO");
    vek::adddebugrecord(di, 0x18, vek::kind::Xref, "xyNOT");
    vek::adddebugrecord(di, 0x20, vek::kind::Xref, "x#BAR");
    vek::adddebugrecord(di, 0x38, vek::kind::Xref, "x#END");    // text runs to the section's end
    vek::adddebugrecord(di, 0x48, vek::kind::Xref, "x#LATE");   // n.c's, outside the section
    for (const char* name : {"m.c", "n.c"}) {
        auto f = std::make_unique<vek::FileRecord>();
        f->name = name;
        di.files.push_back(std::move(f));
    }
    std::vector<uint8_t> section(0x40, 0);
    // Four bytes copy the terminating NUL too, so each define text ends where its string ends.
    std::memcpy(&section[0x10], "1+1", 4);
    std::memcpy(&section[0x20], "(x)*2", 6);
    // The eight 'z' bytes fill 0x38 up to the section's end at 0x40 with no NUL, and the text
    // stops at the section's end.
    std::memset(&section[0x38], 'z', 8);
    vek::builddefines(di, {section.data(), uint32_t(section.size()), 0});
    const vek::FileRecord& m = *di.files[0];
    ASSERT_EQ(m.defines.size(), 3u);
    // The stored record text keeps its "x#" prefix; substr(2) drops it to compare the name.
    EXPECT_EQ(m.defines[0]->text.substr(2), "FOO");
    EXPECT_EQ(m.definetexts, (std::vector<std::string>{"1+1", "(x)*2", "zzzzzzzz"}));
    ASSERT_EQ(di.files[1]->defines.size(), 1u);
    // LATE at 0x48 lies past the 0x40-byte section, so n.c gets the define with an empty text.
    EXPECT_EQ(di.files[1]->definetexts[0], "");
}
