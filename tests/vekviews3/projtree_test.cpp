// Project trees and their popup command lines.
#include <gtest/gtest.h>

#include "varfixture.h"

#include "vek/views/varmodel/projtree.h"
#include "vek/views/varmodel/varupdate.h"

namespace vek {
namespace {

using testvars::var;

struct Program {
    DebugInfo di;
    AggregateDescriptor sdesc;
    Program(bool split) {
        sdesc.members = {var("a", 24, sc::Mos), var("b", 16, sc::Mos)};
        for (auto [name, core] : {std::pair{"main.c", 0}, {"Aux.c", 1}}) {
            auto f = std::make_unique<FileRecord>();
            f->name = name;
            f->core = core;
            auto fn = std::make_unique<FunctionRecord>();
            fn->name = core ? "tick" : "main";
            fn->argtext = core ? "int n" : "";
            fn->firstline = 12;
            fn->file = f.get();
            f->funcs.push_back(std::move(fn));
            auto scope = std::make_unique<FunctionRecord>();
            scope->name = ".";
            if (!core) {
                VarRecord s = var("s", 72, sc::FixExt);
                s.desc.agg = &sdesc;
                scope->vars = {var("grid", (3u << 30) | (3u << 28) | 24, sc::FixExt, {3, 4}), s,
                               var("ratio", 40, sc::Fix), var("T", 24, sc::TType)};
            }
            f->funcs.push_back(std::move(scope));
            di.files.push_back(std::move(f));
        }
        if (split) di.splitmask = 0x08;
    }
};

// A header that two files include has a record per file, the later ones
// marked as duplicates: the Files and Variables tabs list it once, the
// Functions tab lists the functions of each.
TEST(ProjectTree, AHeaderIncludedTwiceIsListedOnce) {
    DebugInfo di;
    for (int k = 0; k < 2; ++k) {
        auto f = std::make_unique<FileRecord>();
        f->name = "defs.h";
        if (k) f->flags |= fileflag::Duplicate;
        auto fn = std::make_unique<FunctionRecord>();
        fn->name = "twice";
        fn->file = f.get();
        f->funcs.push_back(std::move(fn));
        auto scope = std::make_unique<FunctionRecord>();
        scope->name = ".";
        scope->vars = {var("shared", 24, sc::FixExt)};
        f->funcs.push_back(std::move(scope));
        di.files.push_back(std::move(f));
    }
    ProjTrees t = buildprojtrees(di);
    ASSERT_EQ(t.files.size(), 1u);
    EXPECT_EQ(t.files[0]->text, "defs.h");
    EXPECT_EQ(t.vars.size(), 1u);
    EXPECT_EQ(t.funcs.size(), 2u);
}

TEST(ProjectTree, FilesFunctionsVariables) {
    Program p(false);
    ProjTrees t = buildprojtrees(p.di);
    ASSERT_EQ(t.files.size(), 2u);
    EXPECT_EQ(t.files[0]->text, "Aux.c");   // sorted ignoring case
    const ProjNode& mainc = *t.files[1];
    ASSERT_EQ(mainc.children.size(), 2u);
    EXPECT_EQ(mainc.children[0]->text, "Functions");
    EXPECT_EQ(mainc.children[0]->children[0]->text, "main()");
    const ProjNode& vars = *mainc.children[1];
    ASSERT_EQ(vars.children.size(), 3u);    // typedefs left out
    EXPECT_EQ(vars.children[0]->text, "grid[3][4]");
    EXPECT_EQ(t.funcs.size(), 2u);
    EXPECT_EQ(t.funcs[1]->text, "tick(int n)");
    ASSERT_EQ(t.vars.size(), 2u);           // externs only
    const ProjNode& s = *t.vars[1];
    const ProjNode& b = *s.children[1];
    EXPECT_EQ(qualifiedname(b), "s.b");
    EXPECT_EQ(projcommand(projcmd::Monitor, b), "monit s.b");
    EXPECT_EQ(projcommand(projcmd::ReadBreak, b), "dbreak /t:r main.c:s.b");
    EXPECT_EQ(projcommand(projcmd::BreakEntry, *t.funcs[0]), "break /e main()");
    EXPECT_EQ(projcommand(projcmd::GotoEntry, *t.funcs[0]), "go main():12");
    EXPECT_TRUE(projenabled(projcmd::Update, b, false));
    EXPECT_FALSE(projenabled(projcmd::Update, *vars.children[1], false));   // float "ratio"
    EXPECT_FALSE(projenabled(projcmd::Update, *vars.children[0], false));   // array
    EXPECT_FALSE(projenabled(projcmd::VarXref, b, false));
    EXPECT_FALSE(projenabled(projcmd::FuncXref, *t.funcs[0], false));
}

// A static function of one name in two files: the entry items name the
// file, since the name alone means the first file's function.
TEST(ProjectTree, EntryItemsOfAStaticOfOneNameInTwoFilesNameTheFile) {
    DebugInfo di;
    for (const char* name : {"a.c", "b.c"}) {
        auto f = std::make_unique<FileRecord>();
        f->name = name;
        for (const char* fname : {"helper", name[0] == 'a' ? "main" : "bfun"}) {
            auto fn = std::make_unique<FunctionRecord>();
            fn->name = fname;
            fn->firstline = name[0] == 'a' ? 2 : 7;
            fn->file = f.get();
            f->funcs.push_back(std::move(fn));
        }
        auto scope = std::make_unique<FunctionRecord>();
        scope->name = ".";
        f->funcs.push_back(std::move(scope));
        di.files.push_back(std::move(f));
    }
    ProjTrees t = buildprojtrees(di);
    std::vector<std::string> got;
    for (const auto& n : t.funcs)
        got.push_back(projcommand(projcmd::BreakEntry, *n) + " | " + projcommand(projcmd::GotoEntry, *n));
    EXPECT_EQ(got, (std::vector<std::string>{"break /e bfun() | go bfun():7", "break /e a.c:helper() | go a.c:2",
                                              "break /e b.c:helper() | go b.c:7", "break /e main() | go main():2"}));
    // the Files tab's items too
    const ProjNode& bc = *t.files[1];
    ASSERT_EQ(bc.text, "b.c");
    ASSERT_FALSE(bc.children.empty());
    ASSERT_EQ(bc.children[0]->children.size(), 2u);
    EXPECT_EQ(projcommand(projcmd::BreakEntry, *bc.children[0]->children[1]), "break /e b.c:helper()");
}

TEST(ProjectTree, CoreFoldersAndNoSources) {
    Program p(true);
    ProjTrees t = buildprojtrees(p.di);
    ASSERT_EQ(t.files.size(), 2u);
    EXPECT_EQ(t.files[1]->text, " [z1]  Source Files");
    EXPECT_EQ(t.files[1]->children[0]->text, "main.c");
    EXPECT_EQ(t.funcs[0]->children[0]->text, "tick(int n)");
    DebugInfo none;
    EXPECT_TRUE(buildprojtrees(none).empty());
}

TEST(UpdateDialog, ReadsFormatsAndWrites) {
    std::vector<std::string> ran;
    UpdateDialogLogic d;
    d.run = [&](const std::string& line) {
        ran.push_back(line);
        if (line == "eval s.b") return std::string("s.b = 3\n");
        if (line == "eval /x s.b") return std::string("s.b = 0x3\n");
        return std::string();
    };
    d.open("s.b");
    EXPECT_EQ(d.field, " 3");
    d.format('x');
    EXPECT_EQ(d.field, " 0x3");
    d.field = "5";
    EXPECT_TRUE(d.ok());
    EXPECT_EQ(ran.back(), "updat s.b=5");
    d.field.clear();
    EXPECT_FALSE(d.ok());
    EXPECT_EQ(ran.size(), 3u);
}

// Ok on the text proposed (by the opening or a format) writes nothing; a
// format not offered for the type changes nothing.
TEST(UpdateDialog, TheTextProposedWritesNothing) {
    std::vector<std::string> ran;
    UpdateDialogLogic d;
    d.run = [&](const std::string& line) {
        ran.push_back(line);
        return line.rfind("eval", 0) == 0 ? std::string("f = 1\n") : std::string();
    };
    d.describe = [](const std::string&) {
        UpdateTarget t;
        t.known = true;
        t.type = 40;   // float
        t.exact = "1.5";
        return t;
    };
    d.open("f");
    EXPECT_EQ(d.field, "1.5");
    EXPECT_TRUE(d.ok());
    d.format('d');   // not offered: the field keeps the value
    EXPECT_EQ(d.field, "1.5");
    EXPECT_TRUE(d.ok());
    EXPECT_TRUE(ran.empty()) << ran.front();
    d.field = "2";
    EXPECT_TRUE(d.ok());
    EXPECT_EQ(ran, std::vector<std::string>{"updat f=2"});
    // (blanks a dialog drops are no edit)
    EXPECT_FALSE(updatewrites("0x41", " 0x41 "));
    EXPECT_FALSE(updatewrites("  ", ""));
    EXPECT_TRUE(updatewrites("0x42", " 0x41"));
}

// A string pointer that the window shows as a String proposes the string
// (Ok on it writes nothing, a string typed goes through the pointer with
// its NUL); shown otherwise, or not a string, it proposes the value.
TEST(UpdateDialog, AStringShownAsOneProposesTheString) {
    std::vector<std::string> ran;
    UpdateDialogLogic d;
    d.run = [&](const std::string& line) {
        ran.push_back(line);
        if (line == "eval /S p") return std::string("p = \"alpha\"\n");
        return line.rfind("eval", 0) == 0 ? std::string("p = 0xfe0\n") : std::string();
    };
    bool string = true;
    d.describe = [&](const std::string&) {
        UpdateTarget t;
        t.known = true;
        t.type = (1u << 30) | 9;   // char *
        t.string = string;
        t.room = string ? 6 : 0;
        return t;
    };
    d.open("p", 'S');
    EXPECT_EQ(d.field, " \"alpha\"");
    EXPECT_TRUE(d.ok());
    EXPECT_EQ(ran, std::vector<std::string>{"eval /S p"});
    d.field = "\"zz\"";
    EXPECT_TRUE(d.ok());
    EXPECT_EQ(ran.back(), "updat p=\"zz\",\"\\0\"");
    for (const char shown : {'\0', 'x'}) {
        d.open("p", shown);
        EXPECT_EQ(d.field, " 0xfe0") << shown;
    }
    string = false;
    d.open("p", 'S');
    EXPECT_EQ(d.field, " 0xfe0");
}

TEST(UpdateDialog, FormatsThatShowTheValueWhole) {
    const uint32_t ptr = 1u << 30, arr = 3u << 30;
    const struct {
        uint32_t type;
        const char* formats;
    } cases[] = {{9, "cbodxu"},       {10, "cbodxu"},   {8, "cbodxu"},  {16, "bodxu"},  {24, "bodxu"},
                 {26, "bodxu"},       {25, "bodxu"},    {33, "bodxu"},  {1, "bodxu"},   {48, "bodxu"},
                 {77, "bodxu"},       {40, ""},         {41, ""},       {42, ""},       {44, ""},
                 {ptr | 9, "bodxuS"}, {ptr | 24, "bodxu"}, {ptr | 40, "bodxu"}, {arr | 9, "S"}, {72, ""}};
    for (const auto& c : cases) EXPECT_EQ(updateformats(c.type), c.formats) << c.type;
    EXPECT_TRUE(offersformat("bodxuS", 's'));
    EXPECT_FALSE(offersformat("bodxu", 'c'));
    EXPECT_FALSE(offersformat("bodxu", 0));
}

// The variable windows' Format menus offer what changes what an item
// shows: Character too on a number (its low byte), an array its elements'
// formats, nothing on a floating value, a structure or an array of them.
TEST(VariableWindows, FormatsThatChangeWhatIsShown) {
    const uint32_t ptr = 1u << 30, arr = 3u << 30;
    const struct {
        uint32_t type;
        const char* formats;
    } cases[] = {{9, "cbodxu"},        {24, "cbodxu"},    {77, "cbodxu"},     {1, "cbodxu"},     {48, "cbodxu"},
                 {40, ""},             {41, ""},          {42, ""},           {72, ""},          {ptr | 24, "cbodxu"},
                 {ptr | 9, "cbodxuS"}, {ptr | 40, "cbodxu"}, {arr | 9, "cbodxuS"}, {arr | 24, "cbodxu"},
                 {arr | 40, ""},       {arr | 72, ""}};
    for (const auto& c : cases) EXPECT_EQ(displayformats(c.type), c.formats) << c.type;
    EXPECT_EQ(formatitemletter(348), 'x');
    EXPECT_EQ(formatitemletter(349), 'S');
    EXPECT_EQ(formatitemletter(350), 0);
}

// A string literal through a string target keeps its NUL and its room.
TEST(UpdateDialog, AStringKeepsItsNulWithinTheString) {
    UpdateTarget t;
    t.known = t.string = true;
    t.room = 6;   // "hello" and its NUL
    const struct {
        const char* field;
        const char* line;   // "" refused
    } cases[] = {
        {"\"hi\"", "updat p=\"hi\",\"\\0\""},
        {" \"hello\" ", "updat p=\"hello\",\"\\0\""},
        {"\"hello!\"", ""},
        {"\"a\\310\\\"b\"", "updat p=\"a\\310\\\"b\",\"\\0\""},
        {"\"ab\\tcdef\"", ""},
        {"q", "updat p=q"},                           // an expression: the pointer's value
        {"\"ab\",\"cd\"", "updat p=\"ab\",\"cd\""},    // pieces: the command reads them
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(stringupdate("p", c.field, t, error), c.line) << c.field;
        EXPECT_EQ(error.empty(), *c.line != 0) << c.field;
    }
    // not a string target: as typed
    std::string error;
    EXPECT_EQ(stringupdate("n", "\"hello, world\"", UpdateTarget{}, error), "updat n=\"hello, world\"");
}

}  // namespace
}  // namespace vek
