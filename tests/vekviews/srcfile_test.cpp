// Source files: path search, kinds, colouring and trace lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "scratch.h"
#include "vek/core/support/output.h"
#include "vek/core/debuginfo/debuginfo.h"
#include "vek/views/model/srcfile.h"

using namespace vek;
using namespace vek::views;

// e(c) builds the two-byte marker '\x01' followed by c. The expected strings are built from these
// markers, and in each fixture a coloured run is followed by e(1).
static std::string e(int c) { return std::string{'\x01', char(c)}; }

// A leading '|' appends to the old path, a trailing '|' prepends, and anything else replaces it.
// pathdirs splits on '|' and drops empty elements, so "a||b|" gives two directories.
TEST(SourcePath, CombineAppendsPrependsOrReplaces) {
    EXPECT_EQ(combinepath("a|b", "|c"), "a|b|c");
    EXPECT_EQ(combinepath("a|b", "c|"), "c|a|b");
    EXPECT_EQ(combinepath("a|b", "c"), "c");
    EXPECT_EQ(pathdirs("|/c"), (std::vector<std::string>{"/c"}));
    EXPECT_EQ(pathdirs("a||b|"), (std::vector<std::string>{"a", "b"}));
}

TEST(SourcePath, FindsAlongThePathAndByLastComponent) {
    scratch::Dir d;
    std::filesystem::create_directory(d.path() / "src");
    std::string dir = (d.path() / "src").string();
    { std::ofstream(dir + "/m.c") << "int x;\n"; }
    // an empty element no longer ends the path
    EXPECT_EQ(findsource(combinepath("", "|" + dir), "m.c"), dir + "/m.c");
    // A trailing backslash on the directory is tolerated. A name with Windows directory parts is
    // found by its last component alone. A miss returns an empty string.
    EXPECT_EQ(findsource(dir + "\\", "m.c"), dir + "/m.c");
    EXPECT_EQ(findsource(dir, "C:\\src\\m.c"), dir + "/m.c");
    EXPECT_EQ(findsource(dir, "nothere.c"), "");
    EXPECT_TRUE(isabsolute("\\x") && isabsolute("/x") && isabsolute("C:x") && !isabsolute("x/y"));
    EXPECT_TRUE(isdirectory(dir));
    EXPECT_FALSE(isdirectory(dir + "/m.c"));
}

// The extension is matched case-insensitively (".S", ".H"). A name that has no extension, or is
// nothing but ".asm", is Other.
TEST(SourceKinds, ByName) {
    struct Case { const char* name; SourceKind kind; };
    for (auto c : {Case{"a.S", SourceKind::Asm}, Case{"boot.asm", SourceKind::Asm}, Case{"m.c", SourceKind::C},
                   Case{"m.H", SourceKind::C}, Case{"ab", SourceKind::Other}, Case{"notes.txt", SourceKind::Other},
                   Case{".asm", SourceKind::Other}})
        EXPECT_EQ(sourcekind(nullptr, c.name), c.kind) << c.name;
}

// "abs" is coloured only before a call, not as "abs = 1". The names in ColorNames colour SIZE and
// word. Comment openers inside string or character literals are ignored, and escaped quotes and
// backslashes don't end a string. An unclosed string ends at the newline. A block comment re-marks
// the start of each line it covers, and a line comment's marker closes after its newline.
TEST(Colouring, CFixtures) {
    ColorNames names;
    names.defines.insert("SIZE");
    names.typedefs.insert("word");
    struct Case { std::string in, out; };
    Case cases[] = {
        {"int x;", e(5) + "int" + e(1) + " x;"},
        {"n = abs (k);", "n = " + e(6) + "abs" + e(1) + " (k);"},
        {"abs = 1;", "abs = 1;"},
        {"word w[SIZE];", e(17) + "word" + e(1) + " w[" + e(16) + "SIZE" + e(1) + "];"},
        {"#include <x.h>\n", e(14) + "#include" + e(1) + " <x.h>\n"},
        {"p(\"/* no\"); q", "p(\"/* no\"); q"},
        {"p(\"// no\"); if", "p(\"// no\"); " + e(5) + "if" + e(1)},
        {"c = '\"'; if", "c = '\"'; " + e(5) + "if" + e(1)},
        {"s = \"a\\\\\"; if", "s = \"a\\\\\"; " + e(5) + "if" + e(1)},
        {"s = \"a\\\"b\"; if", "s = \"a\\\"b\"; " + e(5) + "if" + e(1)},
        {"s = \"open\nint", "s = \"open\n" + e(5) + "int" + e(1)},
        {"/* a\nb\nc */int", e(7) + "/* a\n" + e(7) + "b\n" + e(7) + "c */" + e(1) + e(5) + "int" + e(1)},
        {"x; // int\nint", "x; " + e(7) + "// int\n" + e(1) + e(5) + "int" + e(1)},
    };
    for (auto& c : cases) EXPECT_EQ(colorc(c.in, names), c.out) << c.in;
}

// Mnemonics and directives are coloured, but a label before a mnemonic and the operands stay
// plain. A ';' comment runs through the end of its line, and e(1) follows the newline.
TEST(Colouring, AssemblerFixtures) {
    EXPECT_EQ(colorasm("\tse_blr ; back\n"), "\t" + e(11) + "se_blr" + e(1) + " " + e(7) + "; back\n" + e(1));
    EXPECT_EQ(colorasm(";\nx: e_li r3,1\n"),
              e(7) + ";\n" + e(1) + "x: " + e(11) + "e_li" + e(1) + " r3," + "1\n");
    EXPECT_EQ(colorasm(" SECTION .text\n"), " " + e(5) + "SECTION" + e(1) + " .text\n");
}

TEST(SrcLine, LinesNamesAndOneReportPerMissingFile) {
    scratch::Dir d;
    std::string dir = d.path().string();
    { std::ofstream(dir + "/t.c") << "one\r\nabcdefg\tx\nlast"; }
    SrcLineCache cache;
    EXPECT_EQ(srcline(cache, dir, "t.c", 2, true), "t.c:2 | abcdefg x");
    EXPECT_EQ(srcline(cache, dir, "t.c", 1, false), "one");
    EXPECT_EQ(srcline(cache, dir, "t.c", 9, true), "t.c:9");
    EXPECT_EQ(srcline(cache, dir, "t.c", 9, false), "t.c:9");
    uint32_t before = vek::outstate().errors;
    srcline(cache, dir, "a.c", 1, true);
    srcline(cache, dir, "b.c", 1, true);
    srcline(cache, dir, "a.c", 2, true);
    EXPECT_EQ(vek::outstate().errors - before, 2u);   // once per name
    srcline(cache, dir + "|/", "a.c", 2, true);
    EXPECT_EQ(vek::outstate().errors - before, 3u);   // again after a path change
}

// The define name SIZE is taken from the text stored in the LineRecord. The typedef comes from a
// TType variable in the "." scope. A file with no define records gives an empty define set.
TEST(Colouring, DefinesOfTheFileAndTypedefsOfAll) {
    vek::DebugInfo di;
    auto f = std::make_unique<vek::FileRecord>();
    f->name = "m.c";
    auto rec = std::make_unique<vek::LineRecord>();
    rec->text = "x#SIZE 10";
    f->defines.push_back(rec.get());
    di.store.push_back(std::move(rec));
    auto scope = std::make_unique<vek::FunctionRecord>();
    scope->name = ".";
    vek::VarRecord t;
    t.name = "word";
    t.sclass = vek::sc::TType;
    scope->vars.push_back(t);
    f->funcs.push_back(std::move(scope));
    di.files.push_back(std::move(f));
    ColorNames n = colornames(di, "m.c");
    EXPECT_EQ(n.defines.count("SIZE"), 1u);
    EXPECT_EQ(n.typedefs.count("word"), 1u);
    EXPECT_TRUE(colornames(di, "other.c").defines.empty());
}

// What a right click on a word explains: the texts of the keyword tables
// (the ones that colour the file), the file's #define and typedef names.
TEST(Explanations, KeywordsLibraryDefinesTypedefsAndDirectives) {
    // Both files get a "." scope: m.c holds the define LIMIT with text "7", and n.c holds the
    // typedef count_t.
    vek::DebugInfo di;
    for (const char* name : {"m.c", "n.c"}) {
        auto f = std::make_unique<vek::FileRecord>();
        f->name = name;
        f->funcs.push_back(std::make_unique<vek::FunctionRecord>());
        f->funcs.back()->name = ".";
        di.files.push_back(std::move(f));
    }
    vek::FileRecord& m = *di.files[0];
    auto rec = std::make_unique<vek::LineRecord>();
    rec->text = "x#LIMIT";
    m.defines.push_back(rec.get());
    m.definetexts.push_back("7");
    di.store.push_back(std::move(rec));
    vek::VarRecord t;
    t.name = "count_t";
    t.sclass = vek::sc::TType;
    t.type = 24;
    di.files[1]->funcs.back()->vars.push_back(t);   // another file's typedef

    auto text = [&](std::string_view file, std::string_view word) {
        auto e = explainc(&di, file, word);
        return e ? e->caption + "|" + e->text : std::string("none");
    };
    EXPECT_EQ(text("m.c", "int"), "C Keyword|" + e(5) + "int\n\n" + e(1) + "Integer Type");
    EXPECT_EQ(text("m.c", "abs"), "Library Function|" + e(5) + "int " + e(6) + "abs" + e(1) + "(" + e(5) + "int" +
                                      e(1) + " i)\n\n" + e(2) + "Find Absolute Value");
    // An explanation reached through the library table is flagged as library, even with no file
    // named.
    EXPECT_TRUE(explainc(&di, "", "abs")->library);
    EXPECT_EQ(text("m.c", "_asm"), "Library Function|" + e(5) + e(6) + "_asm" + e(1) +
                                       "(<string constant>)\n\n" + e(2) + "Generate Inline Assembly Code");
    EXPECT_EQ(text("m.c", "LIMIT"), "#define |" + e(16) + "LIMIT" + e(1) + " 7");
    // A define is explained only for its own file. count_t is explained for m.c although n.c
    // declares it, but not when no file is given.
    EXPECT_EQ(text("n.c", "LIMIT"), "none");   // another file's define
    EXPECT_EQ(text("m.c", "count_t"), "count_t|" + e(1) + " typedef int count_t");
    EXPECT_EQ(text("", "count_t"), "none");   // no file, no typedef
    EXPECT_EQ(text("m.c", "total"), "none");
    // libargs colours type words in a parameter list and leaves names, "..." and untyped lists
    // like "a, b" plain.
    EXPECT_EQ(libargs("const char *s, int c, ..."),
              "(" + e(5) + "const char" + e(1) + " *s, " + e(5) + "int" + e(1) + " c, ...)");
    EXPECT_EQ(libargs("void"), "(" + e(5) + "void" + e(1) + ")");
    EXPECT_EQ(libargs("a, b"), "(a, b)");

    auto asmtext = [](std::string_view word) {
        auto x = explainasm(word);
        return x ? x->caption + "|" + x->text : std::string("none");
    };
    // Directives are matched without regard to case ("XDEF" explains as xdef). One with no
    // description still has a caption. A mnemonic returns an explanation with an empty caption and
    // text, while an unknown word returns none.
    EXPECT_EQ(asmtext("XDEF"), "Assembler Directive|" + e(5) + "xdef\n\n" + e(1) + "Declare a variable");
    EXPECT_EQ(asmtext("fcb"), "Assembler Directive|" + e(5) + "fcb\n\n" + e(1));
    EXPECT_EQ(asmtext("se_blr"), "|");   // a mnemonic: taken, nothing shown
    EXPECT_EQ(asmtext("_main"), "none");
}
