// Location texts, the statement lookups at shared addresses, the
// profiling counters and target strings.
#include "harness.h"
#include "vek/core/debuginfo/lookup.h"
#include "vek/core/debuginfo/texts.h"

namespace {

// The LocationSpec expected after parseloc. Null strings mean the part was absent, column -1 and
// endline 0 mean not given, and rest is the text left after the location.
struct LocCase {
    const char* text;
    const char* file;
    const char* function;
    const char* symbol;
    uint32_t line;
    int32_t column, endline;
    uint8_t isaddress, qualified;
    uint32_t address;
    const char* rest;   // the text after the location
};

const LocCase loc_cases[] = {
    {"main.c:12", "main.c", nullptr, nullptr, 12, -1, 0, 0, 1, 0, ""},
    {"main.c:12.5", "main.c", nullptr, nullptr, 12, 5, 0, 0, 1, 0, ""},
    {"main():3", nullptr, "main", nullptr, 3, -1, 0, 0, 1, 0, ""},
    {"main()", nullptr, "main", nullptr, 0, -1, 0, 0, 0, 0, ""},
    {"@0x1000", nullptr, nullptr, nullptr, 0, -1, 0, 1, 0, 0x1000, ""},
    {"42", nullptr, nullptr, nullptr, 42, -1, 0, 0, 0, 0, ""},
    {"counter", nullptr, nullptr, "counter", 0, -1, 0, 0, 0, 0, ""},
    {"main.c:loop", "main.c", nullptr, "loop", 0, -1, 0, 0, 1, 0, ""},
    {"f.c:10:20", "f.c", nullptr, nullptr, 10, -1, 20, 0, 1, 0, ""},
    {"f.c:10.2:20.7", "f.c", nullptr, nullptr, 10, 2, 20, 0, 1, 0, ""},
    {"C:\\src\\main.c:12", "C:\\src\\main.c", nullptr, nullptr, 12, -1, 0, 0, 1, 0, ""},
    {"x+1", nullptr, nullptr, "x", 0, -1, 0, 0, 0, 0, "+1"},
    {"f(): ", nullptr, "f", nullptr, 0, -1, 0, 0, 1, 0, " "},
    {"():12", nullptr, "", nullptr, 12, -1, 0, 0, 1, 0, ""},
    {"L", nullptr, nullptr, "L", 0, -1, 0, 0, 0, 0, ""},
    {"l", nullptr, nullptr, "l", 0, -1, 0, 0, 0, 0, ""},
    {"main.c:12 {go}", "main.c", nullptr, nullptr, 12, -1, 0, 0, 1, 0, " {go}"},
    {"main.c:12;go", "main.c", nullptr, nullptr, 12, -1, 0, 0, 1, 0, ";go"},
    {"m.c:add()", "m.c", "add", nullptr, 0, -1, 0, 0, 1, 0, ""},
    {"  0x10", nullptr, nullptr, nullptr, 16, -1, 0, 0, 0, 0, ""},
};

class Loc : public ::testing::TestWithParam<LocCase> {};

TEST_P(Loc, Parses) {
    const LocCase& c = GetParam();
    vek::LocationState st;
    vek::LocationSpec loc;
    const char* rest = vek::parseloc(st, c.text, loc);
    // Null maps to a marker text so an absent part and an empty one differ; ():12 expects an empty
    // function name, not null.
    auto str = [](const char* p) { return p ? std::string(p) : std::string("(null)"); };
    EXPECT_EQ(str(loc.file), str(c.file)) << c.text;
    EXPECT_EQ(str(loc.function), str(c.function)) << c.text;
    EXPECT_EQ(str(loc.symbol), str(c.symbol)) << c.text;
    EXPECT_EQ(loc.line, c.line) << c.text;
    EXPECT_EQ(loc.column, c.column) << c.text;
    EXPECT_EQ(loc.endline, c.endline) << c.text;
    EXPECT_EQ(loc.isaddress, c.isaddress) << c.text;
    EXPECT_EQ(loc.qualified, c.qualified) << c.text;
    EXPECT_EQ(loc.address, c.address) << c.text;
    EXPECT_EQ(loc.given, 1) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Examples, Loc, ::testing::ValuesIn(loc_cases), VEKLOAD_NAMES(text));

TEST(Location, ClassifiersAndLongTexts) {
    vek::LocationState st;
    vek::LocationSpec loc;
    vek::parseloc(st, "42", loc);
    EXPECT_TRUE(vek::isnumloc(loc));
    EXPECT_FALSE(vek::iscodeloc(loc));
    vek::parseloc(st, "main.c:12", loc);
    EXPECT_TRUE(vek::iscodeloc(loc));
    vek::parseloc(st, "counter", loc);
    EXPECT_TRUE(vek::issymloc(loc));
    // A text of blanks only yields no location at all.
    vek::parseloc(st, "   ", loc);
    EXPECT_EQ(loc.given, 0);
    std::string longtext(1000, 'a');
    longtext += ":12";
    vek::parseloc(st, longtext.c_str(), loc);   // cut at the work buffer, never past it
    EXPECT_EQ(st.lasttext.size(), 127u);
    uint32_t n = 0;
    // The second argument is the text length. 0b101 reads as binary 5, and 017L as octal 15 with
    // an L suffix; a stray letter rejects the whole text.
    EXPECT_TRUE(vek::isnumber("0b101", 5, n));
    EXPECT_EQ(n, 5u);
    EXPECT_TRUE(vek::isnumber("017L", 4, n));
    EXPECT_EQ(n, 15u);
    EXPECT_FALSE(vek::isnumber("12x", 3, n));
}

// A function start, its frame record and its first line at one address; an
// end followed by the next function's start; lines in between.
struct Shared : ::testing::Test {
    vek::DebugInfo di;
    void SetUp() override {
        vek::CaptureReport rep;
        const fixture::Debug recs[] = {
            {0x100, 0x20, 0, "a.c~f:1-5"}, {0x100, 0x01, 0, "a.c~f:-1"}, {0x100, 0x08, 0, "a.c:2"},
            {0x108, 0x08, 0, "a.c:3"},     {0x110, 0x04, 0, "a.c~f:"},   {0x110, 0x08, 0, "a.c:4"},
            {0x118, 0x10, 0, "a.c~f:"},    {0x118, 0x20, 0, "a.c~g:7"},  {0x118, 0x08, 0, "a.c:8"},
            {0x120, 0x10, 0, "a.c~g:"}};
        // Records go in as listed, and finishdebugrecords must succeed before any lookup; its
        // failure text lands in rep.err.
        for (const auto& r : recs) vek::adddebugrecord(di, r.address, r.kind, r.text);
        ASSERT_TRUE(vek::finishdebugrecords(di, rep)) << rep.err;
    }
};

TEST_F(Shared, StatementLookups) {
    // Three records share 0x100. The statement lookup returns the function start, and findkindat
    // then finds the line and frame records among those at the same address.
    vek::LineRecord* s = vek::findstmtat(di, 0x100);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, vek::kind::Start);
    EXPECT_EQ(vek::findkindat(di, s, vek::kind::Line)->line, 2);
    EXPECT_EQ(vek::findkindat(di, s, vek::kind::Frame)->kind, vek::kind::Frame);
    // At 0x118, f's end and g's start share the address; the statement found there is g's start.
    EXPECT_EQ(vek::findstmtat(di, 0x118)->func, "g");
    EXPECT_EQ(vek::findlineat(di, 0x10C)->line, 3);
    EXPECT_EQ(vek::findstmtat(di, 0x10C), nullptr);
    // From 0x110, the third argument decides between g's record past f's end and f's end record
    // itself.
    EXPECT_EQ(vek::findnextline(di, 0x110, 1)->func, "g");
    EXPECT_EQ(vek::findnextline(di, 0x110, 0)->kind, vek::kind::End);
    EXPECT_EQ(vek::findlastat(di, 0x100)->kind, vek::kind::Line);
    EXPECT_EQ(vek::findstopline(di, 0x110)->kind, vek::kind::Exit);
    EXPECT_EQ(vek::findtablesmark(di, nullptr, "f"), nullptr);
}

TEST_F(Shared, ProfileCharges) {
    vek::profilestep(di, 0x100, 10, 13);   // start: its first line two places on gets the cycles
    vek::profilestep(di, 0x104, 13, 15);   // inside line 2
    vek::profilestep(di, 0x108, 15, 16);
    vek::profilestep(di, 0x200, 16, 20);   // beyond everything: last record's range
    vek::LineRecord* start = vek::findstmtat(di, 0x100);
    vek::LineRecord* line2 = vek::findkindat(di, start, vek::kind::Line);
    EXPECT_EQ(start->hits, 1u);
    EXPECT_EQ(start->cycles, 0);
    EXPECT_EQ(line2->hits, 1u);
    EXPECT_EQ(line2->cycles, 5);
    EXPECT_EQ(vek::findlineat(di, 0x108)->cycles, 1);
    EXPECT_EQ(di.lines.back()->cycles, 4);
}

TEST(TargetString, QuotesAndLimits) {
    std::string mem(300, 'z');
    // Memory holds 300 'z' bytes with no terminator and reads 0 beyond them, so reading from 0
    // hits the length limit.
    auto get = [&](uint32_t a) { return a < mem.size() ? uint8_t(mem[a]) : uint8_t(0); };
    std::string s = vek::readtgtstr(get, 0);
    // The text is cut at 250 characters with ... inside the quotes; a string starting at a 0 byte
    // gives an empty quoted pair.
    EXPECT_EQ(s, "\"" + std::string(250, 'z') + "...\"");
    EXPECT_EQ(vek::readtgtstr(get, 400), "\"\"");
    // With an explicit count, exactly 3 characters are read.
    EXPECT_EQ(vek::readtgtstrn(get, 0, 3), "\"zzz\"");
}

TEST(Types, SizesAndDepth) {
    vek::VarRecord v;
    v.type = 0xF0000018;   // int[3][4]
    v.desc.steps = {3, 4};
    // Three rows of four 4-byte ints give 3 * 4 * 4 = 48 bytes, with two array levels.
    EXPECT_EQ(vek::typesize(v), 48u);
    EXPECT_EQ(vek::typedepth(v.type), 2);
    v.type = 49;
    v.desc.steps.clear();
    EXPECT_EQ(vek::typesize(v), 8u);   // unsigned long long
    v.type = 0x50000050;   // pointer to pointer to void
    EXPECT_EQ(vek::typedepth(v.type), 2);
    // Two pointer levels deep, yet the pointer itself takes 4 bytes.
    EXPECT_EQ(vek::typesize(v), 4u);
    EXPECT_STREQ(vek::basetypename(18), "short bit-field");
    // An unknown base type has no name and yields nullptr.
    EXPECT_EQ(vek::basetypename(99), nullptr);
}

}  // namespace

namespace {

TEST(Texts, NumberTextsAndStatementEnds) {
    // hextext pads to 11 columns with blanks; hextextb gives the bare text.
    EXPECT_EQ(vek::hextext(0x1F), "0x1f       ");
    EXPECT_EQ(vek::hextextb(0x1F), "0x1f");
    // A number too wide for its field fills it with stars; otherwise it is padded on the left with
    // the given character.
    EXPECT_EQ(vek::padnum(123456, 4, '0'), "****");
    EXPECT_EQ(vek::padnum(7, 3, '0'), "007");
    EXPECT_EQ(vek::hexdottext(0x246, 5), "0x246.5       ");
    const struct {
        const char* text;
        size_t end;
    } ends[] = {{"go;step", 2}, {"{a;b};c", 5}, {"x{a{b}c}y;z", 8}, {"plain", 5}};
    // The end is a ';' outside braces, the place just after the brace closing an outer block
    // (x{a{b}c}y stops at y, offset 8), or the end of the text.
    for (const auto& e : ends) EXPECT_EQ(size_t(vek::stmtend(e.text) - e.text), e.end) << e.text;
    // The literal is split so the escape ends at \x7f instead of taking the a as a hex digit;
    // blank, tab and 0x7f are all skipped.
    EXPECT_STREQ(vek::skipblanks(" \t\x7f" "a"), "a");
    EXPECT_EQ(vek::coreat(0, 0x100, 0x100, 0x200), 0);            // one core
    // 0x150 is 0x50 from both 0x100 and 0x1A0, and the tie goes to 1; at 0x140 the distances are
    // 0x40 and 0x60, so 0 is nearer.
    EXPECT_EQ(vek::coreat(0xFFFFFFEF, 0x150, 0x100, 0x1A0), 1);   // equal distances
    EXPECT_EQ(vek::coreat(0xFFFFFFEF, 0x140, 0x100, 0x1A0), 0);
}

}  // namespace

namespace {

TEST(Types, DeclarationTexts) {
    vek::VarRecord p;
    p.name = "p";
    p.sclass = vek::sc::Fix;
    p.type = 0xD0000018;   // array of pointer to int
    p.desc.steps = {4, 0};
    // Fix prints as static. FixExt prints no storage word in decltext, while vardecl writes extern
    // for it.
    EXPECT_EQ(vek::decltext(p), "static int *p[4]");
    p.sclass = vek::sc::FixExt;
    EXPECT_EQ(vek::decltext(p), "int *p[4]");
    EXPECT_EQ(vek::vardecl(p), "extern int *p[4]");
    vek::VarRecord f;
    f.name = "f";
    f.sclass = vek::sc::Mos;
    f.type = 25;
    f.desc.bitword = 3;
    // A bit width of 3 appears as :3 after the name.
    EXPECT_EQ(vek::decltext(f), "unsigned int f:3");
    vek::AggregateDescriptor pt;
    pt.tag = "pt";
    vek::VarRecord s;
    s.name = "s";
    s.sclass = vek::sc::Aut;
    s.type = 0x40000048;   // pointer to struct pt
    s.desc.steps = {0};
    s.desc.agg = &pt;
    // The struct tag comes from the aggregate descriptor, and an automatic variable is printed
    // with auto in both forms.
    EXPECT_EQ(vek::decltext(s), "auto struct pt *s");
    EXPECT_EQ(vek::vardecl(s), "auto struct pt *s");
    EXPECT_EQ(vek::typetext(0x40000018, {}), "int *");
}

}  // namespace
