// The intermediate file that cpppc writes: the header and its strings, the
// declaration and data records, the literal flush, positions, spaces,
// sections, assembly text, trees and the debug records. Every file a test
// writes is decoded by toollib/ir and must pass irdump's checks.
#include <algorithm>
#include <cstring>
#include <functional>

#include "parser/exprtree.h"
#include "parser/irwrite.h"
#include "tests/parser/harness.h"
#include "toollib/ir/ir.h"
#include "tools/irdump/irdump.h"

namespace {

using namespace cpppctest;
using cpppc::Parser;

// Holds what one compiler run left behind: the exit status, everything written to stderr, the raw
// bytes of t.ir, whether t.ir could be opened afterwards, and its decoded form. file stays
// default-constructed when exists is false.
struct IrRun {
    int status = 0;
    std::string err;
    std::string bytes;
    bool exists = false;
    ir::File file;
};

// Runs cpppc -o t.ir on the source; before runs after the declarations.
IrRun irrun(Scratch& s, const std::string& source, std::vector<std::string> options = {},
            std::function<void(Parser&)> before = {}) {
    // The source always goes to t.c in the scratch directory, so every run compiles the same file
    // name, which later shows up in file-name records such as "19 [0 0x0 \"t.c\"]".
    s.write("t.c", source);
    // Three steps build the argument vector: the output pair goes in front, the source goes last,
    // then the program name goes in front of everything. For options {"-x"} the result is
    // {"cpppc", "-o", "t.ir", "-x", "t.c"}.
    options.insert(options.begin(), {"-o", "t.ir"});
    options.push_back("t.c");
    options.insert(options.begin(), "cpppc");
    // argv points into the strings held by options, so options must not change after this loop.
    // The trailing nullptr follows the usual argv convention and is not counted in the argc passed
    // below.
    std::vector<char*> argv;
    for (auto& a : options) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The tool context is reset before every run because several tests call irrun more than once
    // in the same process.
    tl::resettoolcontext();
    // Capturing must be ended by GetCapturedStderr, which comes right after the run, so
    // diagnostics end up in r.err instead of the test log.
    testing::internal::CaptureStderr();
    cpppc::RunHooks hooks;
    // An empty std::function is left out, so the hook fires only when a test supplies one.
    if (before) hooks.beforeend = before;
    IrRun r;
    r.status = tl::runmain([&] { return cpppc::runfront(static_cast<int>(options.size()), argv.data(), hooks); });
    r.err = testing::internal::GetCapturedStderr();
    // exists only tells whether a t.ir is present in the directory, not whether this run wrote it.
    // A failed run in a Scratch that already holds a t.ir finds the earlier file, as
    // LongNameAndBadInput relies on.
    std::ifstream in("t.ir", std::ios::binary);
    r.exists = static_cast<bool>(in);
    if (r.exists) {
        r.bytes.assign(std::istreambuf_iterator<char>(in), {});
        r.file = ir::decodefile(r.bytes);
        // Every file found is checked. Each problem becomes a non-fatal failure that carries its
        // byte offset, so the test goes on and can still print the text.
        std::vector<ir::Problem> problems = ir::checkfile(r.file);
        for (const auto& p : problems) ADD_FAILURE() << "offset " << p.offset << ": " << p.message;
    }
    return r;
}

// The records as irasm text, one per line, the header left out.
std::vector<std::string> records(const ir::File& f) {
    // The printer's first line is the header. Skipping up to the first newline leaves one entry
    // per record line.
    std::vector<std::string> out;
    std::string text = ir::printtext(f);
    size_t pos = text.find('\n') + 1;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Matches whole lines exactly. Tests that need only a record's code or leading fields use
// rfind(prefix, 0) instead.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Parses an expression of the unit (after its declarations) and folds it.
cpppc::ExprNode* parseexpr(Parser& P, const std::string& text) {
    // The " ;" gives the expression parser a terminator after the last token of the expression.
    std::string line = text + " ;";
    // The text runs through the same pipeline as source text: it is split into tokens, macros are
    // expanded, it becomes the parser's token source, it is parsed as a comma expression and then
    // folded. It can therefore use the unit's declarations and macros.
    cpppc::PpToken* list = cpppc::splittokens(P, cpppc::keeptext(P, line.data(), line.size()));
    cpppc::expandmacros(P, &list, 0);
    cpppc::settokensource(P, list);
    cpppc::ExprNode* e = cpppc::commaexpr(P, 1);
    if (e) cpppc::foldexpr(P, e, 0);
    // The token source is released whether or not parsing succeeded. A null result is returned as
    // it is.
    cpppc::settokensourcedone(P);
    return e;
}

// Writes each expression as a 150 record.
std::function<void(Parser&)> exprs(std::vector<std::string> texts, int discard = 0) {
    // Wraps the expressions in a function record named "test": R_FUNCTION with its name block and
    // two zero fields, then for each text an R_EXPR byte followed by putexpr's tree, then
    // R_ENDFUNC. texts and discard are captured by value, so the hook outlives its arguments.
    return [texts, discard](Parser& P) {
        // irsink can return null, so the record bytes are written only when there is an output.
        // putexpr below is still called for each expression.
        if (ir::Output* o = cpppc::irsink(P)) {
            o->u8(ir::R_FUNCTION);
            o->name(ir::NameBlock::named(ir::NK_FUNCTION, "test"));
            o->u16(0);
            o->u32(0);
        }
        for (const std::string& t : texts) {
            cpppc::ExprNode* e = parseexpr(P, t);
            // ASSERT_NE inside this void lambda returns from the lambda only. A failed parse
            // therefore skips the remaining expressions and the R_ENDFUNC byte.
            ASSERT_NE(e, nullptr) << t;
            if (ir::Output* o = cpppc::irsink(P)) o->u8(ir::R_EXPR);
            cpppc::putexpr(P, e, discard);
        }
        if (ir::Output* o = cpppc::irsink(P)) o->u8(ir::R_ENDFUNC);
    };
}

// An empty source still produces a complete file of 33 bytes: the fixed header bytes and the three
// fixed strings, with no records after them.
TEST(IrHeader, EmptyUnitIsHeaderAndStrings) {
    Scratch s;
    IrRun r = irrun(s, "");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.bytes.size(), 33u);
    EXPECT_EQ(r.bytes.substr(0, 5), std::string("\xCB\x0C\x00\xFF\x12", 5));
    EXPECT_EQ(r.file.header.strings, (std::vector<std::string>{"cpppc", "V4.10.10", "24 Aug 2012"}));
    EXPECT_TRUE(r.file.records.empty());
}

// options are added to the command line; flags is the expected header byte at index 2; strings are
// the header strings expected after the three fixed ones, in the order given.
struct HeaderCase {
    std::vector<std::string> options;
    uint8_t flags;
    std::vector<std::string> strings;  // after the three fixed ones
};

TEST(IrHeader, OptionsReachTheStrings) {
    // Expected mappings from the table: quotes in -dA="x" are dropped, -d__VERS__=3 adds no
    // string, -dB comes before -dA, and -f with -fr gives one "f" with flag 0x11. For the last
    // case, "d L=" has 4 characters plus 251 'v', so 300 characters are cut to 255.
    const HeaderCase cases[] = {
        {{"-dA=\"x\"", "-d__VERS__=3", "-dB"}, 0, {"d B", "d A=x"}},
        {{"-m0x3030"}, 0, {"m 0x3030"}},
        {{"-x"}, 0x04, {"x"}},
        {{"-xx"}, 0x04, {"xx"}},
        {{"-xd"}, 0x0C, {"x"}},
        {{"-f", "-fr"}, 0x11, {"f"}},
        {{"-sa"}, 0, {"cp", "nc", "ne", "sa"}},
        {{"-a2", "-c99", "-u", "-s", "-np"}, 0, {"a2", "c99", "np", "s", "u"}},
        {{"-dL=" + std::string(300, 'v')}, 0, {"d L=" + std::string(251, 'v')}},  // cut to 255
    };
    for (const HeaderCase& c : cases) {
        Scratch s;
        IrRun r = irrun(s, "int x;\n", c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        // The header must always have exactly five bytes. The case is identified in messages by
        // its first option.
        ASSERT_EQ(r.file.header.bytes.size(), 5u);
        EXPECT_EQ(r.file.header.bytes[2], c.flags) << c.options[0];
        std::vector<std::string> want = {"cpppc", "V4.10.10", "24 Aug 2012"};
        want.insert(want.end(), c.strings.begin(), c.strings.end());
        EXPECT_EQ(r.file.header.strings, want) << c.options[0];
    }
}

// With -an the whole file is just two fixed bytes, with no strings and no records.
TEST(IrHeader, AnalyserFileHasTwoBytes) {
    Scratch s;
    IrRun r = irrun(s, "", {"-an"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.bytes, std::string("\xCA\x13", 2));
}

TEST(IrData, DeclarationsInEndunitOrder) {
    Scratch s;
    const char* source = "int g;\nstatic char s[3];\nextern int e;\nint *p;\nfloat f;\nint f2(void);\nextern int unused;\n";
    // The expressions use e, f2 and s, so those externals count as used. unused is never
    // referenced and must not get a 144 record.
    IrRun r = irrun(s, source, {}, exprs({"p = &e", "f2()", "s[1]"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = records(r.file);
    // tentative definitions newest first, then the definitions and used externals
    std::vector<std::string> data;
    // Keeps records whose code is 131, 199, 132 or 144. The space after the code makes the prefix
    // match the whole code.
    for (const std::string& l : lines)
        if (l.rfind("131 ", 0) == 0 || l.rfind("199 ", 0) == 0 || l.rfind("132 ", 0) == 0 || l.rfind("144 ", 0) == 0)
            data.push_back(l);
    // The expected sequence runs from the last declaration to the first: f2, f, p, e, s, g. Here
    // each non-static tentative definition's 131 record is followed by a 132 record, and the
    // static s has no 132.
    EXPECT_EQ(data, (std::vector<std::string>{
                        "144 [0 0x84 \"f2\"] 0x800 0", "131 2 [0 0x81 \"f\"]", "132 [0 0x81 \"f\"] 0x0 4",
                        "131 1 [0 0x81 \"p\"]", "132 [0 0x81 \"p\"] 0x0 2", "144 [0 0x81 \"e\"] 0x0 0",
                        "131 0 [3 0x81 \"s\"]", "131 2 [0 0x81 \"g\"]", "132 [0 0x81 \"g\"] 0x0 4"}))
        << ir::printtext(r.file);
    EXPECT_FALSE(has(lines, "144 [0 0x81 \"unused\"] 0x0 0"));
    EXPECT_TRUE(has(lines, "147 4")) << ir::printtext(r.file);
}

TEST(IrData, FarModelAddsKindAndAttributes) {
    Scratch s;
    // -m0x3030 selects the model under test. The three putaddress calls with 4, 2 and 1 are
    // expected to produce a 200, a 192 and a 197 record respectively.
    IrRun r = irrun(s, "extern int e;\nint *p;\n", {"-m0x3030"}, [](Parser& P) {
        cpppc::ExprNode* e = parseexpr(P, "&e");
        cpppc::putaddress(P, e, 4);
        cpppc::putaddress(P, e, 2);
        cpppc::putaddress(P, parseexpr(P, "(char *)12"), 1);
    });
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = records(r.file);
    // Under this model names carry attribute 0x89 instead of the 0x81 seen in the default runs.
    // The cast constant has an empty name block [0] and value 12.
    EXPECT_TRUE(has(lines, "200 [0 0x89 \"e\"] 0")) << ir::printtext(r.file);
    EXPECT_TRUE(has(lines, "192 [0 0x89 \"e\"] 0"));
    EXPECT_TRUE(has(lines, "197 [0] 12")) << ir::printtext(r.file);
    EXPECT_TRUE(has(lines, "199 2 0x3000 [0 0x89 \"p\"]"));
}

TEST(IrData, StringPiecesAndLiterals) {
    Scratch s;
    std::string s255(255, 'a'), s256(256, 'b'), s300(300, 'c');
    // Four lengths probe the 255-byte piece boundary: empty, exactly 255, one over, and 300.
    IrRun r = irrun(s, "char *p;\n", {}, exprs({"p = \"\"", "p = \"" + s255 + "\"", "p = \"" + s256 + "\"", "p = \"" + s300 + "\""}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = records(r.file);
    std::string text = ir::printtext(r.file);
    // the empty string: a one-byte value; the others in 255-byte pieces ending short
    auto at = std::find(lines.begin(), lines.end(), "137 1 0");
    ASSERT_NE(at, lines.end()) << text;
    // The index -1 is valid because the ASSERT above proved the line was found, and the file must
    // hold a 184 record before it.
    EXPECT_EQ(at[1], "210");
    EXPECT_EQ(at[-1].rfind("184 0 0x0 [", 0), 0u) << text;
    auto piece = [&](char c, size_t n) { return "148 \"" + std::string(n, c) + "\""; };
    // Expected splits from the table: 255 gives a full piece followed by an empty one, 256 gives
    // 255 + 1, and 300 gives 255 + 45.
    at = std::find(lines.begin(), lines.end(), piece('a', 255));
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(at[1], "148 \"\"");
    at = std::find(lines.begin(), lines.end(), piece('b', 255));
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(at[1], piece('b', 1));
    at = std::find(lines.begin(), lines.end(), piece('c', 255));
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(at[1], piece('c', 45));
}

TEST(IrData, FloatLiteralFormsTakeTheirLabels) {
    Scratch s;
    // One float literal, one double literal, and a double literal multiplied with a float.
    IrRun r = irrun(s, "float f;\ndouble d;\n", {}, exprs({"f = 1.5f", "d = 2.5", "f = f * 2.5"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = ir::printtext(r.file);
    std::vector<std::string> lines = records(r.file);
    // every literal object is 184, one 133 of its form's size, 210
    std::vector<std::string> objects;
    // Each object is joined with the two records after it, so a single string shows its size
    // record. The bound i + 2 keeps both lookahead indices inside lines.
    for (size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i].rfind("184 ", 0) == 0) objects.push_back(lines[i] + " | " + lines[i + 1] + " | " + lines[i + 2]);
    ASSERT_EQ(objects.size(), 3u) << text;  // f * 2.5 is folded with f known: 3.75
    // the leaves name the labels that the objects carry: n + 4 for float, n + 6 for double
    for (const std::string& o : objects) {
        // The label is the first integer after the first '[' of the 184 line.
        size_t lb = o.find('[') + 1;
        int label = std::stoi(o.substr(lb));
        bool isfloat = o.find("133 4 ") != std::string::npos;
        EXPECT_TRUE(isfloat || o.find("133 8 ") != std::string::npos) << o;
        // With the existing numbering, label 7 gives (7 - 3) % 8 = 4 and must be a float; label 17
        // gives 14 % 8 = 6 and must be a double.
        EXPECT_EQ((label - 3) % 8, isfloat ? 4 : 6) << o;  // the first literal's n is 3, the next 11
        // The same label must also appear as a leaf "[label] 0 0 1)" in a tree, which ties each
        // object to the expression that uses it.
        EXPECT_NE(text.find("[" + std::to_string(label) + "] 0 0 1)"), std::string::npos) << text;
    }
}

TEST(IrPositions, SpacesSectionsAndAssemblyText) {
    Scratch s;
    std::string longline(300, 'x');
    std::string source = "int @fast a;\n#pragma section const [abc]\n#asm\n" + longline + "\n#endasm\nint @slow b;\n";
    IrRun r = irrun(s, source);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = records(r.file);
    std::string text = ir::printtext(r.file);
    // find returns lines.size() for a missing line, which is why fast is checked against the size
    // before its index is used.
    auto find = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
    ptrdiff_t fast = find("186 [0 0x0 \"fast\"]"), slow = find("186 [0 0x0 \"slow\"]");
    ptrdiff_t section = find("20 2");
    ASSERT_LT(fast, static_cast<ptrdiff_t>(lines.size())) << text;
    EXPECT_LT(fast, slow);
    // The "20 2" record must sit between a file-name record for t.c and a 204 record.
    EXPECT_EQ(lines[static_cast<size_t>(section - 1)], "19 [0 0x0 \"t.c\"]") << text;
    EXPECT_EQ(lines[static_cast<size_t>(section + 1)].rfind("204 ", 0), 0u) << text;
    ptrdiff_t asmline = find("20 4");
    ASSERT_LT(asmline + 2, static_cast<ptrdiff_t>(lines.size())) << text;
    // Assembly text is split like string pieces: 300 characters become 255 + 45.
    EXPECT_EQ(lines[static_cast<size_t>(asmline + 1)], "203 \"" + std::string(255, 'x') + "\"");
    EXPECT_EQ(lines[static_cast<size_t>(asmline + 2)], "203 \"" + std::string(45, 'x') + "\"");
    // a space is announced before the first record that carries its bit
    EXPECT_LT(fast, find("199 2 0x80 [0 0x81 \"a\"]")) << text;
}

TEST(IrPositions, FileNamesWithAndWithoutPath) {
    Scratch s;
    s.write("sub/h.h", "#asm\n nop\n#endasm\n");
    // -xp stores the name and its directory separately, here "h.h", a NUL, then "sub/". Without an
    // option the path is kept as written.
    IrRun r = irrun(s, "#include \"sub/h.h\"\n", {"-xp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(records(r.file), "19 [0 0x0 \"h.h\\0sub/\"]")) << ir::printtext(r.file);
    // r is reused, and these two runs do not check the status.
    r = irrun(s, "#include \"sub/h.h\"\n");
    EXPECT_TRUE(has(records(r.file), "19 [0 0x0 \"sub/h.h\"]")) << ir::printtext(r.file);
    r = irrun(s, "#include \"sub/h.h\"\n", {"-xf"});
    // The absolute path expected for -xf is built from the current directory, the same one that
    // t.ir is read from.
    std::string full = (std::filesystem::current_path() / "sub/h.h").string();
    EXPECT_TRUE(has(records(r.file), "19 [0 0x0 \"" + full + "\"]")) << ir::printtext(r.file);
}

TEST(IrTrees, TheAssignmentOfOneToG) {
    Scratch s;
    IrRun r = irrun(s, "int g;\n", {}, exprs({"g = 1"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Compares the exact bytes of the 150 record instead of the printed text. The length 27 is
    // passed explicitly because the literal contains NUL bytes.
    const std::string want("\x96\x88\x06\x00\x06\x02\x00\x00\x81\x67\x00\x00\x00\x00\x00\x01"
                           "\x00\x06\x00\x00\x00\x01\x00\x00\x00\x00\x00", 27);
    EXPECT_NE(r.bytes.find(want), std::string::npos);
}

// expr is parsed after the declarations, tree is the printed tree that must follow "150 ", and
// discard is passed through exprs to putexpr.
struct TreeCase {
    const char* expr;
    const char* tree;  // irasm text of the 150 record's tree
    int discard;
};

TEST(IrTrees, OperatorsCallsAndInPlaceForms) {
    const char* decls =
        "int x, y;\nstruct B { unsigned b : 1; } s;\nint f(void);\nint g(int, int, int);\nint h(int);\n"
        "int _asm();\n";
    // The table shows what the tree writer produces. Assigning a value's negation or complement to
    // itself becomes an in-place form. With discard 1, a comparison keeps only its operands under
    // ",". Calls without arguments are "call"; calls with arguments are "callargs", and further
    // arguments nest to the right under "arg". _asm calls become asm forms whose string ends in
    // \0. A condition is compared != 0.
    const TreeCase cases[] = {
        {"x = -x", "(negself int (leaf int [0 0x81 \"x\"] 0 0 1))", 0},
        {"x = ~x", "(complself int (leaf int [0 0x81 \"x\"] 0 0 1))", 0},
        {"s.b = (s.b == 0)", "(complself ibits:0:1 (leaf ibits:0:1 [0 0x81 \"s\"] 0 0 1))", 1},
        {"x < y", "(, int (leaf int [0 0x81 \"x\"] 0 0 1) (leaf int [0 0x81 \"y\"] 0 0 1))", 1},
        {"f()", "(call int (leaf ptr/0x800>0x800 [0 0x84 \"f\"] 0 0 0))", 0},
        {"h(1)", "(callargs int (leaf ptr/0x800>0x800 [0 0x84 \"h\"] 0 0 0) (leaf int [0] 1 0 0))", 0},
        {"g(1, 2, 3)",
         "(callargs int (leaf ptr/0x800>0x800 [0 0x84 \"g\"] 0 0 0) (arg int (leaf int [0] 1 0 0) (arg int (leaf int [0] 2 0 0) "
         "(leaf int [0] 3 0 0))))",
         0},
        {"_asm(\"nop\")", "(asm int (leaf ptr/0x800>0x800 [0 0x84 \"_asm\"] 0 0 0) \"nop\\0\")", 0},
        {"_asm(\"li r3,%0\", x)",
         "(asmargs int (leaf ptr/0x800>0x800 [0 0x84 \"_asm\"] 0 0 0) \"li r3,%0\\0\" (leaf int [0 0x81 \"x\"] 0 0 1))", 0},
        {"x ? y : 2", "(?: int (!= int (leaf int [0 0x81 \"x\"] 0 0 1) (leaf int [0] 0 0 0)) (leaf int [0 0x81 \"y\"] 0 0 1) (leaf int [0] 2 0 0))", 0},
    };
    // Each case starts from a fresh Scratch, so earlier output cannot affect it.
    for (const TreeCase& c : cases) {
        Scratch s;
        IrRun r = irrun(s, decls, {}, exprs({c.expr}, c.discard));
        ASSERT_EQ(r.status, 0) << c.expr << "\n" << r.err;
        std::vector<std::string> lines = records(r.file);
        EXPECT_TRUE(has(lines, std::string("150 ") + c.tree)) << c.expr << "\n" << ir::printtext(r.file);
    }
}

// The debug entries as irdump --debug lists them.
std::string debuglist(const IrRun& r) {
    // Returns irdump's debug listing. Problems found while listing become failures, so calling it
    // alone also checks the debug data.
    std::vector<ir::Problem> problems;
    std::string out = irdump::debuglisting(r.file, problems);
    for (const auto& p : problems) ADD_FAILURE() << p.message;
    return out;
}

TEST(IrDebug, FileEntryTypeWordsAndLayouts) {
    Scratch s;
    // -x turns on the debug records; the declarations cover a pointer, an array, a struct, an
    // untagged struct, an enum and a plain int.
    IrRun r = irrun(s, "char **p;\nint a[3];\nstruct S { int m; char c; } x, y;\nstruct { short u; } anon;\n"
                       "enum E { A, B = 300 } en;\nint k;\n", {"-x"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string list = debuglist(r);
    EXPECT_NE(list.find("file t.c\n  end lines 1-6\n"), std::string::npos) << list;
    EXPECT_NE(list.find("symbol p storage 6 location p+0 type 0x50000008"), std::string::npos) << list;
    EXPECT_NE(list.find("symbol a storage 6 location a+0 type 0xc0000018"), std::string::npos) << list;
    EXPECT_NE(list.find("symbol x storage 6 location x+0 type 0x00000048"), std::string::npos) << list;
    EXPECT_NE(list.find("symbol en storage 6 location en+0 type 0x0000004c"), std::string::npos) << list;
    // the value cell holds the word's bytes reversed: 08 00 00 50 in the target
    std::vector<std::string> lines = records(r.file);
    // a plain int without attribute word refers to no type description
    auto k = std::find(lines.begin(), lines.end(), "200 [0 0x81 \"k\"] 0");
    ASSERT_NE(k, lines.end()) << ir::printtext(r.file);
    EXPECT_EQ(k[1], "137 4 402653184");
    EXPECT_EQ(k[2], "200 [0] 0");
    // This is p's word 0x50000008 with its bytes reversed: 0x08000050 = 134217808. In the same way
    // 402653184 above is 0x18000000, int's word 0x00000018 reversed.
    EXPECT_TRUE(has(lines, "137 4 134217808")) << ir::printtext(r.file);
    // struct S is laid out once for x and y; the untagged one has an empty name and kind 10
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "148 \"S\""), 1);
    auto empty = std::find(lines.begin(), lines.end(), "148 \"\"");
    ASSERT_NE(empty, lines.end());
    EXPECT_EQ(empty[1], "137 1 10");
    // the enum's layout ends with the null address and its size (2: unsigned short)
    auto e = std::find(lines.begin(), lines.end(), "148 \"E\"");
    ASSERT_NE(e, lines.end());
    // In the file order, the enum's name is followed by kind 13. The loop looks for a null address
    // immediately followed by the size 2.
    EXPECT_EQ(e[1], "137 1 13");
    bool sized = false;
    for (auto it = e; it + 1 != lines.end(); ++it)
        if (*it == "200 [0] 0" && it[1] == "137 4 2") sized = true;
    EXPECT_TRUE(sized) << ir::printtext(r.file);
}

TEST(IrDebug, EachFileDescribesItsOwnStructs) {
    Scratch s;
    // The header and the main file both mention struct S, so each file-name scope must write its
    // own layout.
    s.write("h.h", "struct S { int m; } hx;\n");
    IrRun r = irrun(s, "#include \"h.h\"\nstruct S y;\n", {"-x"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = records(r.file);
    // Two S names are expected: one under h.h and one under t.c.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "148 \"S\""), 2) << ir::printtext(r.file);
    std::string list = debuglist(r);
    EXPECT_NE(list.find("file h.h"), std::string::npos) << list;
    EXPECT_NE(list.find("file t.c"), std::string::npos) << list;
}

TEST(IrDebug, TooComplexTypeIsAnError) {
    Scratch s;
    // Thirteen pointer levels are refused with status 1 and no file. Twelve levels are accepted,
    // so the limit lies between the two.
    IrRun r = irrun(s, "int *************p;\n", {"-x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("type too complex for debug"), std::string::npos) << r.err;
    EXPECT_FALSE(r.exists);
    r = irrun(s, "int ************p;\n", {"-x"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(IrDebug, UsedMacrosWithExtendedDebug) {
    Scratch s;
    // -xx adds records for the macros that are used. N appears in a[N]; M is defined but never
    // used.
    IrRun r = irrun(s, "#define N 5\n#define M 6\nint a[N];\ntypedef int T;\n", {"-xx"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = records(r.file);
    auto m = std::find(lines.begin(), lines.end(), "187 \"#N\"");
    ASSERT_NE(m, lines.end()) << ir::printtext(r.file);
    // A used macro gets a 187 record with its name prefixed by '#', followed by its replacement
    // text as a string record.
    EXPECT_EQ(m[1], "148 \"5\"");
    EXPECT_FALSE(has(lines, "187 \"#M\""));
    EXPECT_NE(debuglist(r).find("symbol T storage 17 location 0"), std::string::npos);
}

TEST(IrDebug, ScopesOfAFunction) {
    Scratch s;
    IrRun r = irrun(s, "int g;\nint f(int);\n", {"-x"}, [](Parser& P) {
        // The call makes f a called function and g a referenced object, each counted once in the
        // scope records.
        cpppc::ExprNode* call = parseexpr(P, "f(g)");
        ASSERT_NE(call, nullptr);
        cpppc::StmtNode* body = cpppc::newstmt(P, cpppc::sk::Compound);
        // st is added to the compound's own locals list with a name of length 2. A fresh label
        // serves as its value, and the Referenced flag set below marks it as referenced.
        cpppc::Symbol* st = cpppc::newsym(P, &body->locals, cpppc::internname(P, "st", 2), cpppc::sc::Static, P.types.sint);
        st->value = cpppc::nextlabel(P);
        st->flags |= cpppc::sf::Referenced;
        cpppc::putscopes(P, body);
        // The second, empty compound gives a scope without any symbols.
        cpppc::putscopes(P, cpppc::newstmt(P, cpppc::sk::Compound));
    });
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = records(r.file);
    std::string text = ir::printtext(r.file);
    // the called function and the object referenced are listed and counted
    auto called = std::find(lines.begin(), lines.end(), "187 \"f\"");
    ASSERT_NE(called, lines.end()) << text;
    EXPECT_EQ(called[1], "137 4 1");
    EXPECT_EQ(called[2], "187 \"g\"");
    EXPECT_EQ(called[3], "137 4 1");
    // the static local gets a name record and a value record naming its label
    EXPECT_TRUE(has(lines, "148 \"st\"")) << text;
    EXPECT_NE(text.find(" 0x81 \"st\"] 0\n"), std::string::npos) << text;
    // a function without symbols: a null list cell, then H placed right after
    auto last = std::find(lines.rbegin(), lines.rend(), "200 [0] 0");
    ASSERT_NE(last, lines.rend());
    EXPECT_EQ(last[-1].rfind("200 [", 0), 0u);
    EXPECT_EQ(last[-2].rfind("213 0 [", 0), 0u);
}

TEST(IrDebug, FunctionEntryStartsItsLinkEntry) {
    Scratch s;
    // The struct gives f a pointer return type, so the function entry must also describe P.
    IrRun r = irrun(s, "struct P { int x; };\nstruct P *f(int);\n", {"-x"}, [](Parser& P) {
        cpppc::Symbol* f = cpppc::findordinary(P, cpppc::internname(P, "f", 1));
        ASSERT_NE(f, nullptr);
        // a and b are two fresh labels passed to putdebugfunc. The label it returns is placed
        // right after the entry.
        uint32_t a = cpppc::nextlabel(P), b = cpppc::nextlabel(P);
        cpppc::putdlabel(P, a);
        uint32_t e = cpppc::putdebugfunc(P, "dir/t.c", f, a, b);
        cpppc::putdlabel(P, e);
    });
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = records(r.file);
    std::string text = ir::printtext(r.file);
    auto name = std::find(lines.begin(), lines.end(), "148 \"f\"");
    ASSERT_NE(name, lines.end()) << text;
    EXPECT_EQ(name[-1].rfind("213 0 [", 0), 0u);
    EXPECT_EQ(name[1], "137 1 6");
    // the return type's description: T, the attribute word, the pointer step, then the layout
    EXPECT_TRUE(has(lines, "148 \"P\"")) << text;
    // The entry's name joins the path given and the function name with '~'.
    auto entry = std::find(lines.begin(), lines.end(), "214 0 [0 0x0 \"dir/t.c~f\"]");
    ASSERT_NE(entry, lines.end()) << text;
    EXPECT_EQ(entry[1].rfind("213 0 [", 0), 0u);
    EXPECT_EQ(entry[2].rfind("200 [", 0), 0u);
    // "213 0 " has six characters, so substr(6) is the label block of the 213 record just before
    // f's name. entry[4] must be a 200 record that points at that label with offset 0.
    EXPECT_EQ(entry[4], "200 " + name[-1].substr(6) + " 0");
}

// Whole functions compiled with -x: each link entry holds the return type
// word at offset 20 and the function's symbol list at 28: the locals in
// the order of their declarations, parameters last.
TEST(IrDebug, FunctionsDescribeTheirReturnTypesAndLocals) {
    Scratch s;
    IrRun r = irrun(s, "int g;\nchar f(int n, char *p) { int k = n; short t = 2; return (char)(k + t + *p); }\n"
                       "double h(void) { double d = 1.0; return d; }\nvoid v(void) { }\n", {"-x", "-a2"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string list = debuglist(r);
    // The parameters come out newest first (p before n) after the locals k and t. v has no
    // symbols, so only its function line is listed.
    EXPECT_NE(list.find("file t.c\n"
                        "  function f storage 6 lines 2-2 type 0x00000008\n"
                        "    symbol k storage 3 location 8 type 0x00000018\n"
                        "    symbol t storage 3 location 2 type 0x00000010\n"
                        "    symbol p storage 7 location 6 type 0x40000008\n"
                        "    symbol n storage 7 location 0 type 0x00000018\n"
                        "  function h storage 6 lines 3-3 type 0x00000029\n"
                        "    symbol d storage 3 location 8 type 0x00000029\n"
                        "  function v storage 6 lines 4-4 type 0x00000050\n"
                        "  end lines 1-4\n"),
              std::string::npos)
        << list;
}

TEST(IrDebug, NostackParametersLiveInTheLocalArea) {
    Scratch s;
    IrRun r = irrun(s, "int g;\n", {"-x"}, [](Parser& P) {
        // While nostackname is set, parameter locations are written relative to that name.
        // nostackfar is set as well, and the expected names carry 0x89.
        P.irw.nostackname = "f.L";
        P.irw.nostackfar = true;
        cpppc::Symbol* list = nullptr;
        // newsym links each parameter into the local list. The values 8 and 12 reappear as the
        // offsets in the expected 200 records.
        cpppc::Symbol* a = cpppc::newsym(P, &list, cpppc::internname(P, "a", 1), cpppc::sc::Param, P.types.sint);
        a->value = 8;
        cpppc::Symbol* b = cpppc::newsym(P, &list, cpppc::internname(P, "b", 1), cpppc::sc::Param, P.types.sint);
        b->value = 12;
        b->flags |= cpppc::sf::RegPassed;
        // putdebugsym is called once with each pass value for each symbol. The kinds expected are
        // 14 for a plain parameter and 15 for a RegPassed one.
        for (int pass = 0; pass < 2; ++pass) {
            cpppc::putdebugsym(P, a, pass);
            cpppc::putdebugsym(P, b, pass);
        }
        // Cleared so that the debug output written after the hook does not use the name.
        P.irw.nostackname.clear();
    });
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = records(r.file);
    std::string text = ir::printtext(r.file);
    auto a = std::find(lines.begin(), lines.end(), "148 \"a\"");
    auto b = std::find(lines.begin(), lines.end(), "148 \"b\"");
    ASSERT_NE(a, lines.end()) << text;
    ASSERT_NE(b, lines.end()) << text;
    EXPECT_EQ(a[1], "137 1 14");
    EXPECT_EQ(b[1], "137 1 15");
    EXPECT_TRUE(has(lines, "200 [0 0x89 \"f.L\"] 8")) << text;
    EXPECT_TRUE(has(lines, "200 [0 0x89 \"f.L\"] 12")) << text;
}

TEST(IrErrors, LongNameAndBadInput) {
    Scratch s;
    std::string name(300, 'n');
    // A 300-character name is refused with status 1, and no t.ir is left in the new Scratch.
    IrRun r = irrun(s, "int " + name + ";\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("name too long for intermediate file"), std::string::npos) << r.err;
    EXPECT_FALSE(r.exists);
    // A 254-character name is accepted. This run leaves a t.ir in the directory.
    r = irrun(s, "int " + std::string(254, 'k') + ";\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // a refused run leaves the output of the run before as it was
    r = irrun(s, "int x y;\nint z;\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.exists);
}

// Declaration forms of every kind go through with status 0 and decode to
// their last byte with and without debug data.
TEST(IrCorpus, DeclarationFormsDecode) {
    // Each corpus entry is compiled with every option below, including -w1. The run must end with
    // status 0 and no stderr output at all.
    const char* corpus[] = {
        "int a, *b, c[4], (*d)(int), **e[2][3];\nstatic const volatile unsigned long f;\n",
        "struct L { struct L *next; int v : 3; unsigned w : 5; char c; } l;\nunion U { int i; float f; double d; } u;\n",
        "enum { X, Y = -5, Z } z;\ntypedef struct L *LP;\nLP lp;\nextern int ext;\nint uses(void);\n",
        "#pragma space [] @near\nint n1;\n#pragma section [bss]\nstatic int s1;\nint @tiny t1;\n",
        "char buf[300];\nconst char msg[] = \"hello\";\nint arr[] = {1, 2, 3};\ndouble dd;\nfloat ff;\n",
        "int f(int a, char *b, ...);\nint (*table[4])(void);\nstruct { int x, y; } pt;\n#asm\n nop\n#endasm\n",
    };
    for (const char* c : corpus) {
        for (const char* opt : {"-w1", "-x", "-xx", "-m0x3030"}) {
            Scratch s;
            IrRun r = irrun(s, c, {opt});
            EXPECT_EQ(r.status, 0) << opt << "\n" << c << r.err;
            EXPECT_TRUE(r.err.empty()) << r.err;
            // ASSERT ends the test at the first missing file. debuglist is called only for its
            // checks, and its text is discarded.
            ASSERT_TRUE(r.exists);
            debuglist(r);
        }
    }
}

}  // namespace

// ---- functions ----

namespace {

// Keeps the lines that start with prefix, in their original order.
std::vector<std::string> withprefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// atoi reads the leading record code of each printed line and stops at the first space.
std::vector<int> codes(const std::vector<std::string>& lines) {
    std::vector<int> out;
    for (const std::string& l : lines) out.push_back(std::atoi(l.c_str()));
    return out;
}

}  // namespace

TEST(IrFunctions, AFunctionIsItsDefinitionParametersFrameMasksBodyAndEnd) {
    Scratch s;
    // -a2: the local stays in the frame
    IrRun r = irrun(s, "int g;\nint f(int a, int b) { int t; t = a + b; return t; }\n", {"-a2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Compares only record codes, so the operands of the expected head do not matter.
    std::vector<int> c = codes(records(r.file));
    auto at = std::find(c.begin(), c.end(), 134);
    ASSERT_NE(at, c.end());
    // The seven codes from the first 134 onward: definition, one record, two 217s (one for each
    // parameter a and b), then 218, 129 and 145.
    std::vector<int> head(at, at + 7);
    EXPECT_EQ(head, (std::vector<int>{134, 251, 217, 217, 218, 129, 145})) << ir::printtext(r.file);
    // The first 146 after the definition must be directly followed by a 211.
    auto ret = std::find(at, c.end(), 146);
    ASSERT_NE(ret, c.end());
    EXPECT_EQ(ret[1], 211);
    std::vector<std::string> lines = records(r.file);
    // Checks only the first 218 and the first 129 in the file.
    EXPECT_EQ(withprefix(lines, "218 ").front().substr(0, 5), "218 8") << ir::printtext(r.file);
    EXPECT_EQ(withprefix(lines, "129 ").front(), "129 -4") << ir::printtext(r.file);
}

TEST(IrFunctions, ParametersAfterTheFirstInMemoryHaveNoRegister) {
    Scratch s;
    // a struct first: nothing arrives in a register; a variadic function likewise
    IrRun r = irrun(s, "struct s { int a, b; };\nint f(struct s v, int x) { return x + v.a; }\n"
                       "int g(int a, ...) { return a; }\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(withprefix(records(r.file), "217 ").empty()) << ir::printtext(r.file);
    // Seven int parameters a to g give seven 217 records. The double h and the int i after it give
    // none.
    r = irrun(s, "int f(int a, int b, int c, int d, int e, int f, int g, double h, int i) { return i; }\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(withprefix(records(r.file), "217 ").size(), 7u) << ir::printtext(r.file);
}

// name becomes the test's suffix; cases is pasted into the switch; want holds prefixes of the 205,
// 206 and 207 records, in order.
struct SwitchCase {
    const char* name;
    const char* cases;
    std::vector<std::string> want;  // prefixes of the table records, in order
};

class SwitchTables : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTables, AsTheCasesLieTheyAreTablesRangesOrSingles) {
    const SwitchCase& c = GetParam();
    Scratch s;
    IrRun r = irrun(s, std::string("int g;\nvoid f(int x) { switch (x) { ") + c.cases + " } }\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = records(r.file);
    std::vector<std::string> got;
    for (const std::string& l : lines) {
        int code = std::atoi(l.c_str());
        // Only the three table-related codes are collected, and each must start with the prefix at
        // the same position.
        if (code == 205 || code == 206 || code == 207) got.push_back(l);
    }
    ASSERT_EQ(got.size(), c.want.size()) << ir::printtext(r.file);
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].rfind(c.want[k], 0), 0u) << got[k] << " / " << c.want[k];
}

// Traced by the rule stated below: 1 to 10 is one run of 10 with more than 6 left, giving "205 10
// 1". The evens 0 to 12 form a run of 7 with (12 - 0) / 2 = 6, which is not over the count, giving
// "205 13 0". Six consecutive cases leave 6, which is not more than 6, so no 205 record is
// written.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchTables,
    ::testing::Values(
        SwitchCase{"one_to_ten",
                   "case 1: g = 1; break; case 2: g = 2; break; case 3: g = 3; break; case 4: g = 4; break; "
                   "case 5: g = 5; break; case 6: g = 6; break; case 7: g = 7; break; case 8: g = 8; break; "
                   "case 9: g = 9; break; case 10: g = 10; break;",
                   {"205 10 1 ", "206 0"}},
        SwitchCase{"three_to_one_label_and_a_far_one", "case 1: case 2: case 3: g = 1; break; case 100: g = 2; break;",
                   {"207 1 3 ", "206 1 100 "}},
        SwitchCase{"even_values_with_a_default",
                   "case 0: g = 0; break; case 2: g = 2; break; case 4: g = 4; break; case 6: g = 6; break; "
                   "case 8: g = 8; break; case 10: g = 10; break; case 12: g = 12; break; default: g = 99;",
                   {"205 13 0 ", "206 0"}},
        SwitchCase{"six_consecutive",
                   "case 1: g = 1; break; case 2: g = 2; break; case 3: g = 3; break; case 4: g = 4; break; "
                   "case 5: g = 5; break; case 6: g = 6; break;",
                   {"206 6 "}}),
    [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

// The jump tables of generated switches against the rule walked case by
// case: from each case the run of cases whose span stays below twice their
// count (1 when they follow one another to one label, the default entry not
// among them), the first longest run from the search position taken while
// more than 6 cases are left and the run has 6 or more.
TEST(IrFunctions, JumpTablesOfGeneratedSwitches) {
    Scratch s;
    // The fixed seed makes the same 40 switches on every run.
    std::mt19937 rng(4343);
    for (int round = 0; round < 40; ++round) {
        // n lies in 5 to 64. Mode 0 draws from -10 to 2n - 11, mode 1 from 0 to 4n - 1, and mode 2
        // draws below n and multiplies by 1 to 3.
        int n = 5 + static_cast<int>(rng() % 60);
        std::vector<int32_t> values;
        int mode = static_cast<int>(rng() % 3);
        while (static_cast<int>(values.size()) < n) {
            int32_t v = mode == 0 ? static_cast<int32_t>(rng() % (2 * n)) - 10
                                  : mode == 1 ? static_cast<int32_t>(rng() % (4 * n))
                                              : static_cast<int32_t>(rng() % n) * static_cast<int32_t>(1 + rng() % 3);
            // Values already drawn are rejected, so the loop ends with n distinct case values.
            if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
        }
        // cases written in a scattered order, some sharing a label
        std::vector<int> label(values.size());
        std::string body;
        int labels = 0;
        bool hasdefault = rng() % 2;
        size_t defaultafter = rng() % (values.size() + 1);
        for (size_t i = 0; i < values.size();) {
            // (a case that shares the default's label would sit in a table as the default)
            if (hasdefault && i == defaultafter) body += "default: g = -1; break; ";
            // Groups of one to three values that are next to each other in the list share one
            // label number. The group's statement stores that number in g.
            size_t k = 1 + rng() % 3;
            for (size_t j = i; j < std::min(i + k, values.size()); ++j) {
                body += "case " + std::to_string(values[j]) + ": ";
                label[j] = labels;
            }
            body += "g = " + std::to_string(labels++) + "; break; ";
            i += k;
        }
        if (hasdefault && defaultafter >= values.size()) body += "default: g = -1; break;";
        IrRun r = irrun(s, "int g;\nvoid f(int x) { switch (x) { " + body + " } }\n");
        ASSERT_EQ(r.status, 0) << r.err;
        // the reference: cases in ascending order, the default entry among
        // them as value 0, after a case 0 written before it
        std::vector<size_t> order(values.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
        size_t defaultat = SIZE_MAX;
        if (hasdefault) {
            defaultat = 0;
            // The default entry is placed after every negative value, and after a zero written
            // before it. For example, values -3 and 0 with case 0 written before the default give
            // defaultat 2.
            while (defaultat < order.size() && (values[order[defaultat]] < 0 ||
                                                (values[order[defaultat]] == 0 && order[defaultat] < defaultafter)))
                ++defaultat;
        }
        // run(k) counts the cases from sorted position k until the span check fails. The
        // differences are computed in uint32_t, so w - v is correct even when v is negative. It
        // returns 1 when the run is straight and shares a single label without passing the
        // default, since such a run is not a table.
        auto run = [&](size_t k) {
            uint32_t count = 1;
            bool straight = true, same = true;
            for (size_t j = k + 1; j <= order.size(); ++j) {
                // The loop goes up to order.size() inclusive, so a default entry sorted after
                // every case still clears same before the loop stops.
                if (defaultat == j) same = false;  // the walk passes the default entry
                if (j == order.size()) break;
                uint32_t w = static_cast<uint32_t>(values[order[j]]), v = static_cast<uint32_t>(values[order[k]]);
                if ((w - v) / 2 > count) break;
                if (w != v + count) straight = false;
                if (label[order[j]] != label[order[k]]) same = false;
                ++count;
            }
            return straight && same ? 1u : count;
        };
        std::vector<std::string> want;
        size_t search = 0;
        uint32_t remaining = static_cast<uint32_t>(values.size());
        // The greedy walk: while more than 6 cases remain, the longest run from search onward is
        // taken. The strict > keeps the first one of equal length. The walk stops when that run is
        // shorter than 6.
        while (remaining > 6) {
            size_t best = 0;
            uint32_t bestrun = 0;
            for (size_t k = search; k < order.size(); ++k)
                if (run(k) > bestrun) bestrun = run(k), best = k;
            if (bestrun < 6) break;
            int32_t first = values[order[best]], last = values[order[best + bestrun - 1]];
            // A table covers the values from its first to its last case. For example, the run 0,
            // 2, ..., 12 gives "205 13 0".
            want.push_back("205 " + std::to_string(last - first + 1) + " " + std::to_string(first));
            search = best + bestrun;
            remaining -= bestrun;
        }
        std::vector<std::string> got;
        for (const std::string& l : records(r.file))
            if (l.rfind("205 ", 0) == 0) got.push_back(l.substr(0, l.find(' ', l.find(' ', 4) + 1)));
        EXPECT_EQ(got, want) << body;
    }
}

TEST(IrFunctions, AndOnTrueBranchesOverWithOneNewLabel) {
    Scratch s;
    // The while condition with && is the construct under test; the loop body only changes n and p.
    IrRun r = irrun(s, "int f(int p, int q) { int n = 0; while (p && q) { n++; p--; } return n; }\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int> c = codes(records(r.file));
    // the test at the loop's end: p == 0 skips, q != 0 loops, then the skip label
    const std::vector<int> want{138, 143, 140};
    // std::search requires the three codes to be adjacent and in that order.
    auto at = std::search(c.begin(), c.end(), want.begin(), want.end());
    EXPECT_NE(at, c.end()) << ir::printtext(r.file);
}

TEST(IrFunctions, BadFunctionsLeaveNoFile) {
    Scratch s;
    // A goto to an undefined label ends with status 1. The fresh Scratch has no earlier t.ir, so
    // exists must be false.
    IrRun r = irrun(s, "int f(void) { goto nowhere; return 0; }\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("undefined label"), std::string::npos) << r.err;
    EXPECT_FALSE(r.exists);
}
