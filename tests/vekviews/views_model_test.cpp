// Search, source window logic and the event editors' commands.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "vek/command/control/control.h"
#include "vek/core/session/session.h"
#include "vek/views/model/eventview.h"
#include "vek/views/model/search.h"
#include "vek/views/model/srcview.h"

using namespace vek::views;

namespace {
// Turns a vector into SearchLines with 1-based line numbers. The lambda holds its own copy of v.
SearchLines lines(const std::vector<std::string>& v) {
    return SearchLines{int(v.size()), [v](int n) { return v[size_t(n - 1)]; }};
}
}  // namespace

TEST(Search, DownUpAndNoWrap) {
    auto l = lines({"xxab ab", "none", "ab"});
    SearchRecord r;
    r.hastext = true, r.text = "ab";
    ASSERT_TRUE(searchnext(r, l));
    EXPECT_EQ(r.line, 1);
    EXPECT_EQ(r.first, 2);
    EXPECT_EQ(r.end, 4);
    r.dir = SearchDir::Up;
    EXPECT_FALSE(searchnext(r, l));   // nothing before column 2
    EXPECT_EQ(r.first, 2);
    r.dir = SearchDir::Down;
    ASSERT_TRUE(searchnext(r, l));
    EXPECT_EQ(r.first, 5);
    ASSERT_TRUE(searchnext(r, l));
    EXPECT_EQ(r.line, 3);
    EXPECT_FALSE(searchnext(r, l));   // past the last match: kept
    EXPECT_EQ(r.line, 3);
    r.dir = SearchDir::Up;
    ASSERT_TRUE(searchnext(r, l));
    EXPECT_EQ(r.line, 1);
    EXPECT_EQ(r.first, 5);
    r.cancel();
    EXPECT_FALSE(searchnext(r, l));   // up with no match
    r.dir = SearchDir::Down;
    ASSERT_TRUE(searchnext(r, l));
    EXPECT_EQ(r.first, 2);
    SearchRecord none;
    EXPECT_FALSE(searchnext(none, l));
}

// Lines without code get a blank cell of the same width, and the address column is eight hex
// digits plus a space. In "a=1; b=2; c=3;", statement 1 spans index 4 (the space before 'b') to 8
// (its ';'). In the other two cases the range also ends on the semicolon.
TEST(SourceView, ColumnsAndStatements) {
    SourceColumns c;
    c.coverage = Coverage::Executions;
    EXPECT_EQ(extracell(c, true, 0, 26, 0), "0001a ");
    EXPECT_EQ(extracell(c, false, 0, 26, 0), "      ");
    c.coverage = Coverage::None, c.address = true;
    EXPECT_EQ(extracell(c, true, 0x1000, 0, 0), "00001000 ");
    EXPECT_EQ(digits(9) + 1, digits(10));
    int f, t;
    ASSERT_TRUE(statementrange("a=1; b=2; c=3;", 1, 0, f, t));
    EXPECT_EQ(f, 4);
    EXPECT_EQ(t, 8);
    ASSERT_TRUE(statementrange("x = y;", 0, 0, f, t));
    EXPECT_EQ(f, 0);
    EXPECT_EQ(t, 5);
    ASSERT_TRUE(statementrange("x = y + z;", 4, 1024, f, t));
    EXPECT_EQ(t, 9);
    EXPECT_EQ(countmessage(26, 300), "\x01\x02" "26\x01\x01 Execution(s) \x01\x03" "300\x01\x01 Cycle(s)");
}

// A source window's own strip: each command from a state, the columns
// after it and the items then checked (10010 to 10014, the Code Coverage
// popup).
TEST(SourceView, TheStripsColumnCommandsAndTheirChecks) {
    // Each row gives the starting address flag and coverage, the command id, the flags expected
    // afterwards and the ids that report checked. Id 127 changes nothing, and 121 is never
    // checked.
    struct Case {
        bool address;
        Coverage coverage;
        int32_t id;
        bool addressafter;
        Coverage after;
        std::vector<int32_t> checked;
    } cases[] = {
        {false, Coverage::None, 10012, false, Coverage::Executions, {10012, CoveragePopup}},
        {true, Coverage::None, 10010, false, Coverage::Iconic, {10010, CoveragePopup}},
        {false, Coverage::Timing, 10013, false, Coverage::None, {10013}},
        {false, Coverage::Timing, 10014, true, Coverage::None, {10013, 10014}},
        {true, Coverage::None, 10014, false, Coverage::None, {10013}},
        {true, Coverage::None, 127, true, Coverage::None, {10013, 10014}},
    };
    for (const Case& k : cases) {
        SourceColumns c;
        c.address = k.address, c.coverage = k.coverage;
        columncommand(c, k.id);
        EXPECT_EQ(c.address, k.addressafter) << k.id;
        EXPECT_EQ(c.coverage, k.after) << k.id;
        std::vector<int32_t> checked;
        for (int32_t id : {10010, 10011, 10012, 10013, 10014, CoveragePopup, 121})
            if (columnchecked(c, id)) checked.push_back(id);
        EXPECT_EQ(checked, k.checked) << k.id;
    }
}

// Of the three modifier flags, the third makes watch and the second makes go. A nonzero event
// number suspends it, by source (/s) or by address (/a). While running, 's' becomes a bell and 'G'
// still goes. 'w' makes nothing, and 'z' beeps. selectionexpr qualifies a local as "func():name"
// and a global as "file:name"; the last flag drops the qualification.
TEST(SourceView, ClicksAndKeysMakeCommands) {
    EXPECT_EQ(numberclick("main.c", 12, {}, 0, false), "break main.c:12");
    EXPECT_EQ(numberclick("main.c", 12, {false, false, true}, 0, false), "watch main.c:12");
    EXPECT_EQ(numberclick("main.c", 12, {false, true, false}, 0, false), "go main.c:12");
    EXPECT_EQ(numberclick("main.c", 12, {}, 3, true), "break /s 3");
    EXPECT_EQ(numberclick("main.c", 12, {}, 3, false), "break /a 3");
    EXPECT_EQ(keycommand('s', false), "step");
    EXPECT_EQ(keycommand('s', true), "\a");
    EXPECT_EQ(keycommand('G', true), "go");
    EXPECT_EQ(keycommand('w', false), "");
    EXPECT_EQ(keycommand('z', false), "\a");
    EXPECT_EQ(selectionexpr("i", "main", true, "m.c", true, false), "main():i");
    EXPECT_EQ(selectionexpr("g", "main", false, "m.c", true, false), "m.c:g");
    EXPECT_EQ(selectionexpr("g", "main", false, "m.c", true, true), "g");
}

// The word under a click; in a declaration the brackets after the name
// declared hold its bound, which is no element of it.
TEST(SourceView, TheWordAtAColumn) {
    // Each case clicks at the first place c.at occurs in the line. Brackets right after a declared
    // name are dropped, including in later declarators and parameters. Brackets in an expression
    // or an initializer are kept along with the member path. A number or an operator gives an
    // empty word.
    struct Case { const char* line; const char* at; const char* word; };
    const Case cases[] = {
        {"float farr[4] = { 0.5f, 1.25f };", "farr", "farr"},
        {"double darr[3];", "darr", "darr"},
        {"static int m[2][LIMIT], k;", "m[", "m"},
        {"char *names[4];", "names", "names"},
        {"int f(int a[4])", "a[", "a"},
        {"char t1[6] = \"o,e\", t2[6] = \"two\";", "t2", "t2"},
        {"float fa[2] = { 1.0f, 2.0f }, fb[3] = { 3.0f };", "fb", "fb"},
        {"static int mm[2][3] = { { 1, 2 } }, nn[2][2];", "nn", "nn"},
        {"char *a, *b[3];", "b[", "b"},
        {"struct S { float f; double d; } sa[2], *sp;", "sa", "sa"},
        {"struct S { float f; } sa[2], sb[3];", "sb", "sb"},
        {"static union { int i; float f; } ua[4];", "ua", "ua"},
        {"enum E { A, B } ea[2];", "ea", "ea"},
        {"struct { int a[2]; } s, t[2];", "t[", "t"},
        {"    if (x) { y = 1; } v[2] = 3;", "v[", "v[2]"},
        {"    unsigned long x = f(1, 2), y[2];", "y[", "y"},
        {"    x = f(a, t2[6]);", "t2", "t2[6]"},
        {"    g(a, t2[6]);", "t2", "t2[6]"},
        {"    int a[2] = { 1, b[1] };", "b[", "b[1]"},
        {"    x = 1, b[1] = 2;", "b[", "b[1]"},
        {"    return a, b[1];", "b[", "b[1]"},
        {"    s = \"a,\", b[1];", "b[", "b[1]"},
        {"    x = farr[3] + 1;", "farr", "farr[3]"},
        {"    return darr[2];", "darr", "darr[2]"},
        {"    farr[1] = 2.0f;", "farr", "farr[1]"},
        {"    else farr[1] = 2.0f;", "farr", "farr[1]"},
        {"    t = y * farr[2];", "farr", "farr[2]"},
        {"    float v = farr[i];", "farr", "farr[i]"},
        {"    p->arr[2] = 1;", "arr", "p->arr[2]"},
        {"    s.a[1] = 0;", "a[", "s.a[1]"},
        {"    k = 12;", "12", ""},
        {"    k = 12;", " =", ""},
    };
    for (const Case& c : cases) {
        const std::string line = c.line;
        EXPECT_EQ(sourceword(line, int(line.find(c.at))), c.word) << c.line;
    }
}

// The variable a word names: its leading name when the rest reaches into
// it, nothing for any other text.
TEST(SourceView, TheVariableAWordNames) {
    // A name followed by an index, member or arrow reduces to that leading name. Literals,
    // operators, calls, dereferences and empty text give nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"loc", "loc"}, {"st.w[1]", "st"}, {"p->f", "p"}, {"a[i].b", "a"}, {"$x", "$x"},
        {"1.5", ""},    {"a + b", ""},     {"f(x)", ""},  {"*p", ""},         {"", ""},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(leadingname(text), name) << text;
}

// sym accepts only "start". The unary + turns the capture-less lambda into a function pointer. A
// resolved symbol is written without '@', hence the double space. Wildcard file "*.*" with no
// function counts as nothing. An overlong action fails with "Command too long" in out.
TEST(EventEditor, ChecksAndCommands) {
    auto sym = [](const std::string& s, void*) { return s == "start"; };
    struct Case { CodeEventFields f; std::string out; bool ok; };
    auto F = [](auto mod) { CodeEventFields f; mod(f); return f; };
    Case cases[] = {
        {F([](auto& f) { f.function = "main"; f.start = "10"; f.end = "20"; }), "break main():10:20 {}", true},
        {F([](auto& f) { f.address = "0x1000"; f.count = "3"; }), "break /C:3 @0x1000 {}", true},
        {F([](auto& f) { f.file = "main.c"; f.watch = true; }), "watch main.c: {}", true},
        {F([](auto& f) { f.address = "start"; f.action = "go"; }), "break  start {go}", true},
        {F([](auto& f) { f.address = "12ab"; }), vek::views::codeeventerror::kBadAddress, false},
        {F([](auto&) {}), vek::views::codeeventerror::kNothing, false},
        {F([](auto& f) { f.address = "1"; f.file = "m.c"; }), vek::views::codeeventerror::kAddressAndPlace, false},
        {F([](auto& f) { f.address = "1"; f.end = "3"; }), vek::views::codeeventerror::kAddressAndLines, false},
        {F([](auto& f) { f.file = "m.c"; f.end = "3"; }), vek::views::codeeventerror::kEndWithoutStart, false},
        {F([](auto& f) { f.function = "main"; f.file = "*.*"; f.end = "3"; }), vek::views::codeeventerror::kEndWithoutStart, false},
        {F([](auto& f) { f.file = "*.*"; f.start = "3"; }), vek::views::codeeventerror::kNothing, false},
        {F([](auto& f) { f.file = "m.c"; f.action = std::string(1100, 'x'); }), "Command too long", false},
    };
    for (auto& c : cases) {
        std::string out;
        EXPECT_EQ(buildcodeevent(c.f, +sym, nullptr, out), c.ok) << c.out;
        EXPECT_EQ(out, c.out);
    }
    EXPECT_EQ(builddataevent(false, 'W', "2", "g", ""), "dbreak /T:W /C:2 g {}");
}

// Enabled and disabled events start with different leading bytes (\x0F, \x0E) and end in "(on)" or
// "(off)". The list file made from both lines must equal the stored events.bkp byte for byte.
TEST(EventBrowser, LinesAndListFile) {
    vek::EventRecord a, t;
    a.number = 1, a.kind = 'a', a.address = 0x1000, a.count = 2, a.countdown = 1;
    vek::FileRecord file;
    file.name = "main.c";
    t.number = 2, t.kind = 't', t.file = &file, t.first = 10, t.last = 12, t.enabled = false, t.watch = true;
    t.body = "go";
    std::string text = eventbrowserline(a) + eventbrowserline(t);
    EXPECT_EQ(text, "\x0F(1)  B at Absolute address: 0x1000  {} (user) (count = 2, left = 1) (on) \n"
                    "\x0E(2)  W  main.c:10:12  {go} (user) (count = 1, left = 1) (off)\n");
    std::ifstream in(std::string(VEKVIEWS_GOLDEN) + "/events.bkp", std::ios::binary);
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(eventlistfile(text), want.str());
}

// Events 1 and 2 are made, and event 1 is suspended. A replacement that names an unknown symbol
// fails and leaves event 1 at 0x1000, still disabled and still first in the list. resetoutput runs
// at both ends so output state doesn't leak between tests.
TEST(EventEditor, RejectedEditKeepsTheOldEvent) {
    vek::resetoutput();
    auto session = vek::freshsession();
    vek::Debugger d(*session);
    d.quiet = true;
    auto run = [&](const std::string& line, int user) { d.docmd(line.c_str(), user); };
    run("break @0x1000 {}", 1);
    run("break @0x1004 {}", 1);
    run("break /s 1", 1);
    ASSERT_TRUE(d.findnumber(1));
    ASSERT_FALSE(d.findnumber(1)->enabled);
    EXPECT_FALSE(replaceevent(d, 1, "break nosuchsymbol {}", false, "break", run));
    vek::EventRecord* e = d.findnumber(1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->address, 0x1000u);
    EXPECT_FALSE(e->enabled);
    EXPECT_EQ(d.events.front().get(), e);
    // an event its own command no longer makes (a name that means another
    // place now) stays as it was, with its counts and body, when the edit fails
    e->kind = 's', e->text = "nosuchsymbol", e->body = "go", e->count = 3, e->countdown = 2;
    // The event is given kind 's' and its counts and body are altered first, so the retained
    // values can be told apart from remade ones.
    EXPECT_FALSE(replaceevent(d, 1, "break alsomissing {}", false, "break", run));
    e = d.findnumber(1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->address, 0x1000u);
    EXPECT_EQ(e->body, "go");
    EXPECT_EQ(e->count, 3u);
    EXPECT_EQ(e->countdown, 2u);
    EXPECT_FALSE(e->enabled);
    ASSERT_EQ(d.events.size(), 2u);
    EXPECT_EQ(d.events.front().get(), e);
    // a good edit replaces it and suspends the new one when asked
    EXPECT_TRUE(replaceevent(d, 2, "break @0x1008 {}", true, "break", run));
    // The new event is found through lastevent and is disabled because the suspend argument was
    // true.
    EXPECT_FALSE(d.findnumber(2) && d.findnumber(2)->address == 0x1004);
    vek::EventRecord* made = d.findnumber(d.lastevent);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->address, 0x1008u);
    EXPECT_FALSE(made->enabled);
    vek::resetoutput();
}
