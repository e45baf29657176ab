// What a user's commands mean on the axes that a line-by-line comparison
// never varies: which file a name belongs to (statics and static functions
// of one name in three files, a local named like a function, a block's
// variable outside its block), a step with a place to stop at, data events
// on what a pointer points to, on a call's variable and on a function's
// entry, and the events a session keeps. Each case is checked against gdb
// on a host build of the same C (what it prints, where it stops), or read
// back through another path where gdb has no such command.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include "vekc.h"

namespace {

using vekc::DebugTest;

using vekc::has;
using vekc::options;

// c.c and d.c have a static cnt, a static helper and an enumeration
// constant MODE each; e.c a global function cnt that a local of usecnt
// hides, and variables of two blocks.
const char* const kC =
    "static int cnt = 111;\n"
    "static int helper(int v)\n"
    "{\n"
    "    return v + cnt;\n"           // 4
    "}\n"
    "int callc(int v)\n"
    "{\n"
    "    cnt = cnt + v;\n"            // 8
    "    return helper(v);\n"         // 9
    "}\n"
    "enum cmode { MODE = 3, CONLY = 5 };\n"
    "enum cmode cm = MODE;\n";
const char* const kD =
    "static int cnt = 222;\n"
    "int callc(int v);\n"
    "int usecnt(int a);\n"
    "static int helper(int v)\n"
    "{\n"
    "    return v * 2 + cnt;\n"       // 6
    "}\n"
    "int total;\n"
    "int main(void)\n"
    "{\n"
    "    int r;\n"
    "    r = helper(3);\n"            // 12
    "    r = r + callc(4);\n"         // 13
    "    cnt = cnt + 1;\n"            // 14
    "    r = r + usecnt(1);\n"        // 15
    "    r = r + usecnt(0);\n"        // 16
    "    total = r + cnt;\n"          // 17
    "    return total;\n"
    "}\n"
    "enum dmode { MODE = 4, DONLY = 6 };\n"
    "enum dmode dm = MODE;\n";
const char* const kE =
    "int cnt(int v)\n"
    "{\n"
    "    return v + 1;\n"
    "}\n"
    "int usecnt(int a)\n"
    "{\n"
    "    int cnt;\n"
    "    cnt = 5;\n"                  // 8
    "    if (a) {\n"
    "        int t = 3;\n"
    "        int k[2];\n"
    "        k[0] = t;\n"             // 12
    "        k[1] = t + cnt;\n"       // 13
    "        cnt = k[1];\n"
    "    } else {\n"
    "        int m = 7;\n"
    "        int w[2];\n"
    "        w[0] = m;\n"             // 18
    "        w[1] = m + cnt;\n"       // 19
    "        cnt = w[1];\n"
    "    }\n"
    "    return cnt;\n"               // 22
    "}\n";

// Pointers to a structure and an int, a register variable, a function of
// one line, a call's stack local.
const char* const kP =
    "struct s { int a; int b; };\n"
    "struct s obj;\n"
    "struct s *gp = &obj;\n"
    "int iv;\n"
    "int g, arr[8];\n"
    "void set(struct s *m, int v)\n"
    "{\n"
    "    m->a = v;\n"                 // 8
    "    m->b = v + 1;\n"             // 9
    "}\n"
    "int get(struct s *m)\n"
    "{\n"
    "    return m->a;\n"              // 13
    "}\n"
    "int sq(int v) { return v * v; }\n"
    "int divmod(int a, int b)\n"
    "{\n"
    "    int q = a / b;\n"
    "    return q + a % b;\n"
    "}\n"
    "int deep(int n)\n"
    "{\n"
    "    int loc = n * 2;\n"
    "    int *lp = &loc;\n"           // loc lives on the stack
    "    g = g + *lp;\n"              // 25
    "    return loc;\n"
    "}\n"
    "int other(int m)\n"
    "{\n"
    "    int x = m + 1;\n"
    "    int y = x * 3;\n"
    "    g = g + y;\n"
    "    return y;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    struct s *p = &obj;\n"
    "    int *ip = &iv;\n"
    "    register int r = 3;\n"
    "    int k;\n"
    "    for (k = 0; k < 2; k++) {\n" // 41
    "        set(p, k + 5);\n"
    "        *ip = k + 7;\n"
    "        r = r + get(gp);\n"
    "    }\n"
    "    r = r + sq(2) + sq(3);\n"    // 46
    "    r = r + divmod(17, 5);\n"
    "    r = r + divmod(9, 2);\n"
    "    deep(2);\n"                  // 49
    "    other(4);\n"
    "    g = g + r;\n"
    "    return g;\n"
    "}\n";

// ---- gdb on the host build

struct Host {
    bool ok = false;
    std::string why;
};

// cc -O0 -g [flags] of the sources written in dir, as "host".
Host hostbuild(const std::string& dir, const std::vector<std::string>& sources, const std::string& flags = "") {
    Host h;
    if (std::system("gdb --version >/dev/null 2>&1") != 0) {
        h.why = "gdb is not installed";
        return h;
    }
    std::string cmd = "cd '" + dir + "' && cc -O0 -g -w " + flags + " -o host";
    for (const std::string& s : sources) cmd += " " + s;
    h.ok = std::system(cmd.c_str()) == 0;
    if (!h.ok) h.why = "no host C compiler";
    return h;
}

// What gdb says after each tagged command of one batch run: a line
// "@tag command" runs the command after the mark "@@tag", other lines run
// as they are; a command that fails (a name with no symbol) does not end
// the run. Watchpoints are software ones (a container may give gdb no
// debug registers).
std::map<std::string, std::string> gdbsays(const std::string& dir, const std::vector<std::string>& lines) {
    std::string cmd = "cd '" + dir + "' && gdb -batch -nx";
    auto ex = [&](const std::string& c) {
        std::string q;
        for (char ch : c) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        cmd += " -ex '" + q + "'";
    };
    for (const char* setting : {"set width 0", "set height 0", "set pagination off", "set confirm off",
                                "set can-use-hw-watchpoints 0"})
        ex(setting);
    for (const std::string& l : lines) {
        if (l.rfind('@', 0) == 0) {
            const size_t blank = l.find(' ');
            ex("echo @@" + l.substr(1, blank - 1) + "\\n");
            ex(l.substr(blank + 1));
        } else {
            ex(l);
        }
    }
    const std::string out = vekc::output(cmd + " host 2>&1");
    std::map<std::string, std::string> tags;
    std::string* at = nullptr;
    for (const std::string& line : vekc::lines(out)) {
        if (line.rfind("@@", 0) == 0)
            at = &tags[line.substr(2)];
        else if (at)
            *at += line + "\n";
    }
    tags[""] = out;
    return tags;
}

// The value of a print ("$3 = 222"), or "No symbol" when gdb has none there.
std::string gdbvalue(const std::string& said) {
    if (has(said, "No symbol")) return "No symbol";
    static const std::regex value(R"(\$\d+ = (.*))");
    std::smatch m;
    return std::regex_search(said, m, value) ? m[1].str() : "(nothing: " + said + ")";
}

// The function and line of the innermost frame of "bt 1": "main:15".
std::string gdbwhere(const std::string& said) {
    static const std::regex frame(R"(#0\s+(?:0x[0-9a-f]+ in )?(\w+) \(.*\) at [^:]+:(\d+))");
    std::smatch m;
    return std::regex_search(said, m, frame) ? m[1].str() + ":" + m[2].str() : "(nowhere: " + said + ")";
}

// What vek shows of x name in its output ("    name = value"), or
// "No symbol" when it says the name cannot be accessed.
std::string vekvalue(const vekc::Result& r, const std::string& name) {
    const std::string shown = "    " + name + " = ";
    for (const std::string& line : vekc::lines(r.out))
        if (line.rfind(shown, 0) == 0) return line.substr(shown.size());
    if (has(r.err, "variable can't be accessed: " + name + "\n")) return "No symbol";
    return "(not shown)";
}

// The function of the innermost frame of vek's stack after the mark.
std::string vektop(const std::string& out, const std::string& mark) {
    const size_t at = out.find(mark + "\n");
    if (at == std::string::npos) return "(no mark " + mark + ")";
    const std::string top = out.substr(at + mark.size() + 1, out.find('\n', at + mark.size() + 1) - at - mark.size() - 1);
    return top.substr(0, top.find('('));
}

// ---- which variable or function a name means

TEST_F(DebugTest, ANameMeansWhatCSeesFromTheStop) {
    write("c.c", kC);
    write("d.c", kD);
    write("e.c", kE);
    const Host host = hostbuild(dir.string(), {"c.c", "d.c", "e.c"});
    if (!host.ok) GTEST_SKIP() << host.why;
    auto gdb = gdbsays(dir.string(), {"@none print 'd.c'::cnt", "@nonemode print MODE + 0", "break c.c:4", "break d.c:14", "break e.c:12", "break e.c:19", "run",
                                       "@c4 print cnt", "@c4mode print MODE + 0", "@c4d print DONLY + 0", "continue", "@d14 print cnt", "@d14c print 'c.c'::cnt",
                                       "set var cnt = 9", "@d14d print 'd.c'::cnt", "@d14c2 print 'c.c'::cnt",
                                       "continue", "@e12 print cnt", "continue", "@e19t print t", "@e19k print k",
                                       "@e19m print m", "@e19cnt print cnt"});
    auto watch = gdbsays(dir.string(), {"break d.c:12", "run", "watch cnt", "continue", "@where bt 1"});
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        std::vector<std::string> args = {"+debug", "-o", path("prog.o"), path("c.c"), path("d.c"), path("e.c")};
        if (*opt) args.insert(args.begin(), opt);
        ASSERT_EQ(qvbuild(args), 0) << errors;
        // in each file its own static; written where it is; a local hides
        // the function of its name; a block's variables only in the block
        vekc::Result r = vek(path("prog.o"), "break c.c:4\ngo\nx cnt\ndelete *\nbreak d.c:14\ngo\n"
                                             "x (unsigned)helper, (unsigned)d.c:helper, (unsigned)c.c:helper\n"
                                             "mess \"@@d14\\n\"\nx cnt, c.c:cnt\nu cnt = 9\nmess \"@@u\\n\"\n"
                                             "x d.c:cnt, c.c:cnt\ndelete *\nbreak e.c:12\ngo\nmess \"@@e12\\n\"\n"
                                             "x cnt\ndelete *\nbreak e.c:19\ngo\nx t\nx k\nx m\nx cnt\nquit\n");
        auto cut = [](const vekc::Result& whole, const char* from, const char* to) {
            vekc::Result p = whole;
            const size_t a = whole.out.find(from), b = to ? whole.out.find(to) : std::string::npos;
            p.out = a == std::string::npos ? ""
                                           : whole.out.substr(a, b == std::string::npos ? std::string::npos : b - a);
            return p;
        };
        auto part = [&](const char* from, const char* to) { return cut(r, from, to); };
        EXPECT_EQ(vekvalue(part("", "@@d14"), "cnt"), gdbvalue(gdb["c4"])) << r.out;
        EXPECT_EQ(vekvalue(part("@@d14", "@@u"), "cnt"), gdbvalue(gdb["d14"])) << r.out;
        EXPECT_EQ(vekvalue(part("@@d14", "@@u"), "c.c:cnt"), gdbvalue(gdb["d14c"])) << r.out;
        EXPECT_EQ(vekvalue(part("@@u", "@@e12"), "d.c:cnt"), gdbvalue(gdb["d14d"])) << r.out;
        EXPECT_EQ(vekvalue(part("@@u", "@@e12"), "c.c:cnt"), gdbvalue(gdb["d14c2"])) << r.out;
        EXPECT_EQ(vekvalue(part("@@e12", nullptr), "cnt"), gdbvalue(gdb["e12"])) << r.out;
        // (gdb says "No symbol" of t and k in the else arm, vek that they
        // cannot be accessed)
        EXPECT_EQ(vekvalue(r, "t"), gdbvalue(gdb["e19t"])) << r.out << r.err;
        EXPECT_EQ(vekvalue(r, "k"), gdbvalue(gdb["e19k"])) << r.out << r.err;
        EXPECT_EQ(vekvalue(r, "m"), gdbvalue(gdb["e19m"])) << r.out << r.err;
        EXPECT_EQ(vekvalue(part("@@e12", nullptr), "cnt"), "5");
        EXPECT_EQ(vekvalue(r, "(unsigned)helper"), vekvalue(r, "(unsigned)d.c:helper")) << r.out;
        EXPECT_NE(vekvalue(r, "(unsigned)helper"), vekvalue(r, "(unsigned)c.c:helper")) << r.out;

        // where no frame is, names are seen as from main's file (gdb's
        // default file; it would give e.c's global function cnt, which
        // d.c does not see); an enumeration constant of one name in two
        // files is found as a static is, with its value and its enum
        vekc::Result n = vek(path("prog.o"), "x cnt\nx MODE + 0\nbreak c.c:4\ngo\nmess \"@@c4\\n\"\n"
                                             "x MODE + 0\nx DONLY + 0\nx MODE\nu cm = CONLY\nx cm\n"
                                             "break MODE\ndbreak /T:W MODE\nquit\n");
        EXPECT_EQ(vekvalue(cut(n, "", "@@c4"), "cnt"), gdbvalue(gdb["none"])) << n.out << n.err;
        EXPECT_EQ(vekvalue(cut(n, "", "@@c4"), "MODE + 0"), gdbvalue(gdb["nonemode"])) << n.out << n.err;
        EXPECT_EQ(vekvalue(cut(n, "@@c4", nullptr), "MODE + 0"), gdbvalue(gdb["c4mode"])) << n.out << n.err;
        EXPECT_EQ(vekvalue(n, "DONLY + 0"), gdbvalue(gdb["c4d"])) << n.out << n.err;
        EXPECT_EQ(vekvalue(n, "MODE"), "MODE") << n.out << n.err;
        EXPECT_EQ(vekvalue(n, "cm"), "CONLY") << n.out << n.err;
        // (a constant has no place that a change or an access could be
        // seen in)
        EXPECT_EQ(n.err, "Error: illegal breakpoint: MODE\n"
                         "Error: Illegal argument for Variable break (not in memory): MODE\n");
        // the static function of main's file, from before the run
        n = vek(path("prog.o"), "break helper()\ngo\nmess \"@@b\\n\"\nstack\nquit\n");
        EXPECT_TRUE(has(n.out, "@@b\nhelper(v=3)\n")) << n.out << n.err;

        // an event on the static function and on the static of the file
        // where the program stopped
        r = vek(path("prog.o"), "break d.c:12\ngo\nbreak helper()\ngo\nmess \"@@helper\\n\"\nstack\ndelete 2\n"
                                "break cnt\ngo\nmess \"@@cnt\\n\"\nstack\nquit\n");
        EXPECT_TRUE(has(r.out, "(2)   d.c helper():")) << r.out;
        EXPECT_TRUE(has(r.out, "@@helper\nhelper(v=3)\n")) << r.out;
        const std::string where = gdbwhere(watch["where"]);
        EXPECT_TRUE(has(r.out, "cnt modified main():" + where.substr(where.find(':') + 1) + "\n@@cnt\nmain()\n"))
            << "gdb stops at " << where << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "");
    }
}

// ---- what break and delete take a name for

// The program of the name table (names.txt): three files with a static
// cnt, a recursion fact with a local r at each depth.
void writenames(const std::function<void(const std::string&, const std::string&)>& write) {
    for (const char* f : {"d.c", "e.c", "f.c"}) {
        std::ifstream in(std::string(NAMES_DIR) + "/" + f);
        write(f, std::string(std::istreambuf_iterator<char>(in), {}));
    }
}

// break and delete mean the variable that C's scope gives the name at the
// current frame, for every kind of data event: in main's frame cnt is
// e.c's, in getd's d.c's; r after move /u is the caller's r. (delete cnt in
// main's frame removed d.c's event and break there made none; break r at
// two depths left one event; delete found no data breakpoint.)
TEST_F(DebugTest, BreakAndDeleteMeanTheVariableOfTheCurrentFrame) {
    writenames([this](const std::string& f, const std::string& text) { write(f, text); });
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        std::vector<std::string> args = {"+debug", "-o", path("prog.o"), path("d.c"), path("e.c"), path("f.c")};
        if (*opt) args.insert(args.begin(), opt);
        ASSERT_EQ(qvbuild(args), 0) << errors;
        const vekc::Result r =
            vek(path("prog.o"), "go d.c:10\nbreak cnt\nmove /u\ndelete cnt\nbreak cnt\ndelete cnt\n"
                                "break cnt\ndbreak /T:W cnt\ndwatch /T:R cnt\ndelete cnt\nmess \"@@statics\\n\"\n"
                                "break\ndbreak\ngo\nmess \"@@ran\\n\"\n"
                                "delete *\ngo e.c:26\nbreak r\nmove /u\nbreak r\nmess \"@@two\\n\"\nbreak\n"
                                "delete r\nmess \"@@one\\n\"\nbreak\nmove /d\ndelete r\nmess \"@@none\\n\"\nbreak\n"
                                "quit\n");
        EXPECT_EQ(r.err, "Error: Unknown Data Event: cnt\nError: no breakpoint\nError: no breakpoint\n") << r.out;
        auto part = [&](const char* from, const char* to) {
            const size_t a = r.out.find(from), b = r.out.find(to);
            return a == std::string::npos || b == std::string::npos ? std::string() : r.out.substr(a, b - a);
        };
        // the event made in getd's frame is left, and it is d.c's cnt's
        const std::string event = "   cnt   {} (user) (count = 1, left = 1) (on)\n";
        EXPECT_EQ(part("@@statics", "@@ran"), "@@statics\n(1)" + event + "cnt modified getd():11\n") << r.out;
        const std::string r1 = "(1)   r   {} (user) (count = 1, left = 1) (on)\n";
        EXPECT_EQ(part("@@two", "@@one"), "@@two\n" + r1 + "(2)   r   {} (user) (count = 1, left = 1) (on)\n");
        EXPECT_EQ(part("@@one", "@@none"), "@@one\n" + r1);
    }
}

// An event whose address comes from the program's values (a pointer
// followed, an index the program holds) is named at the save and left
// out, for every kind of data event; one whose text gives its address
// again is kept. (A session and write kept break gp->a, break *gp and
// dbreak arr[...] of a variable's index without a word.)
TEST_F(DebugTest, AnEventThatTheProgramsValuesPlaceIsNamedAtTheSave) {
    writenames([this](const std::string& f, const std::string& text) { write(f, text); });
    ASSERT_EQ(qvbuild({"+debug", "-o", path("prog.o"), path("d.c"), path("e.c"), path("f.c")}), 0) << errors;
    const vekc::Result r =
        vek(path("prog.o"), "go e.c:42\nbreak gp->a\nbreak *gp\ndbreak /T:W arr[obj.a % 4]\ndwatch /T:R *gp\n"
                            "watch arr[(int)(obj.a * 0.5)]\nbreak arr[2]\ndbreak /T:W obj.b\nwatch *(int *)&obj\n"
                            "session s.ssn\nwrite w.in\nquit\n");
    const std::string lost =
        "event 1 (break gp->a): gp->a: its address comes from the program's values (a pointer or an index)\n"
        "event 2 (break *gp): *gp: its address comes from the program's values (a pointer or an index)\n"
        "event 3 (dbreak /T:W arr[obj.a % 4]): arr[obj.a % 4]: its address comes from the program's values (a "
        "pointer or an index)\n"
        "event 4 (dwatch /T:R *gp): *gp: its address comes from the program's values (a pointer or an index)\n"
        "event 5 (watch arr[(int)(obj.a * 0.5)]): arr[(int)(obj.a * 0.5)]: its address comes from the program's "
        "values (a pointer or an index)\n";
    EXPECT_EQ(r.err, "Error: Session File: ./s.ssn: not kept, as no command makes it again:\n" + lost +
                         "Error: not written, as no command makes it again:\n" + lost);
    std::ifstream in(path("w.in"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "break arr[2]\ndbreak /T:W obj.b\nwatch *(int *)&obj\n");
}

// ---- type names

// A struct, union or enum tag is a type of the program wherever the program
// uses it: as a member's type, a local's, a parameter's pointer target, not
// only a file-scope variable's (sizeof and casts said "variable can't be
// accessed" of them); a tag the program has not is said by its own message.
// Sizes and values as gdb gives them on a host build (an enumeration's
// size is the compiler's, which is not the host's: it is left out).
TEST_F(DebugTest, ATagIsATypeWhereverTheProgramUsesIt) {
    write("t.c",
          "struct inner { int x; int y; };\n"
          "struct outer { struct inner in; int z; };\n"
          "struct onlyptr { int q; char c[3]; };\n"
          "union word { int i; short h[2]; };\n"
          "enum shade { DARK = 2, LIGHT = 7 };\n"
          "struct outer go = {{5, 6}, 7};\n"
          "int f(struct onlyptr *p, union word *w, enum shade *e) { return p ? p->q + w->i + *e : 0; }\n"
          "int main(void)\n"
          "{\n"
          "    struct localonly { short s; int t; } lo;\n"
          "    lo.s = 1;\n"
          "    lo.t = 2;\n"
          "    go.z = lo.t + f(0, 0, 0);\n"
          "    return go.z;\n"
          "}\n");
    const Host host = hostbuild(dir.string(), {"t.c"});
    if (!host.ok) GTEST_SKIP() << host.why;
    const std::vector<std::string> exprs = {"sizeof(struct inner)",         "sizeof(struct onlyptr)",
                                            "sizeof(struct localonly)",     "sizeof(union word)",
                                            "((struct inner *)&go)->y",
                                            "((struct localonly *)&lo)->t", "(enum shade)7"};
    std::vector<std::string> lines = {"break t.c:14", "run"};
    for (size_t k = 0; k < exprs.size(); ++k) lines.push_back("@e" + std::to_string(k) + " print " + exprs[k]);
    auto gdb = gdbsays(dir.string(), lines);
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        std::vector<std::string> args = {"+debug", "-o", path("t.o"), path("t.c")};
        if (*opt) args.insert(args.begin(), opt);
        ASSERT_EQ(qvbuild(args), 0) << errors;
        std::string commands = "go t.c:14\n";
        for (const std::string& e : exprs) commands += "x " + e + "\n";
        const vekc::Result r = vek(path("t.o"), commands + "x sizeof(struct nosuch)\nx (union none *)0\nquit\n");
        for (size_t k = 0; k < exprs.size(); ++k)
            EXPECT_EQ(vekvalue(r, exprs[k]), gdbvalue(gdb["e" + std::to_string(k)])) << exprs[k] << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "Error: unknown struct, union or enum tag: sizeof(struct nosuch)\n"
                         "Error: unknown struct, union or enum tag: (union none *)0\n");
    }
}

// An event its text alone places (obj.a, arr[3]) is an event of its own
// beside one that the program's values place on the same bytes now (gp->a,
// arr[obj.a % 4]), made before or after it, and a session keeps it. (A
// break obj.a after break gp->a updated that event, which the session then
// left out.)
TEST_F(DebugTest, AnEventOfAFixedPlaceStandsBesideOneTheValuesPlace) {
    writenames([this](const std::string& f, const std::string& text) { write(f, text); });
    ASSERT_EQ(qvbuild({"+debug", "-o", path("prog.o"), path("d.c"), path("e.c"), path("f.c")}), 0) << errors;
    // (at e.c:42 obj.a is 11: arr[obj.a % 4] is arr[3])
    const vekc::Result r = vek(path("prog.o"), "go e.c:42\nbreak gp->a\nbreak obj.a\nbreak arr[3]\n"
                                               "break arr[obj.a % 4]\nmess \"@@made\\n\"\nbreak\nsession s.ssn\nquit\n");
    const std::string listed = r.out.substr(std::min(r.out.size(), r.out.find("@@made")));
    EXPECT_EQ(listed,
              "@@made\n"
              "(1)   gp->a   {} (user) (count = 1, left = 1) (on)\n"
              "(2)   obj.a   {} (user) (count = 1, left = 1) (on)\n"
              "(3)   arr[3]   {} (user) (count = 1, left = 1) (on)\n"
              "(4)   arr[obj.a % 4]   {} (user) (count = 1, left = 1) (on)\n")
        << r.out;
    EXPECT_EQ(r.err,
              "Error: Session File: ./s.ssn: not kept, as no command makes it again:\n"
              "event 1 (break gp->a): gp->a: its address comes from the program's values (a pointer or an index)\n"
              "event 4 (break arr[obj.a % 4]): arr[obj.a % 4]: its address comes from the program's values (a "
              "pointer or an index)\n");
    std::ifstream in(path("s.ssn"));
    const std::string kept(std::istreambuf_iterator<char>(in), {});
    EXPECT_TRUE(has(kept, "1=break  obj.a") && has(kept, "2=break  arr[3]")) << kept;
}

// ---- bit-fields in arithmetic

// The compiler makes every bit-field unsigned: one of 32 bits is an
// unsigned int in an expression, a narrower one promotes to int, as C
// promotes it. The program computes each expression, and vek must give
// what the program got.
TEST_F(DebugTest, ABitFieldCountsInArithmeticAsTheProgramCountsIt) {
    static const char* const exprs[] = {
        "b.u32 > 0x7fffffff", "b.u32 >> 28",     "b.u32 % 7",        "b.u32 / 3 > 0", "-b.u32 > 0",
        "b.u32 < b.u5 - 10",  "b.u5 - 10 < 0",   "(b.u5 - 10) / 2",  "b.u5 - 10 >> 1", "-b.u5 < 0",
        "b.u31 - b.u5 > 0",   "b.u31 >> 30",     "b.u1 - 2 < 0",     "(b.u1 - 2) % 5"};
    const size_t n = sizeof exprs / sizeof exprs[0];
    std::string source =
        "struct bf { unsigned int u32 : 32; unsigned int u5 : 5; unsigned int u31 : 31; unsigned int u1 : 1; } b;\n"
        "int res[" + std::to_string(n) + "];\n"
        "int main(void)\n"
        "{\n"
        "    b.u32 = 0x80000005u;\n"
        "    b.u5 = 3;\n"
        "    b.u31 = 0x7ffffff0u;\n"
        "    b.u1 = 1;\n";
    std::string commands, line = std::to_string(9 + n);
    for (size_t i = 0; i < n; ++i) {
        source += "    res[" + std::to_string(i) + "] = (int)(" + exprs[i] + ");\n";
        commands += "x (int)(" + std::string(exprs[i]) + ")\nx res[" + std::to_string(i) + "]\n";
    }
    source += "    return 0;\n}\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("bf", source, options(opt));
        ASSERT_FALSE(object.empty());
        const vekc::Result r = vek(object, "break bf.c:" + line + "\ngo\n" + commands + "quit\n");
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(vekvalue(r, "(int)(" + std::string(exprs[i]) + ")"), vekvalue(r, "res[" + std::to_string(i) + "]"))
                << exprs[i] << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "");
    }
}

// ---- plain char as the unit has it

// A cast to plain char means what the program's own char is: unsigned in a
// unit built with -u (-funsigned-char on the host), signed without; the
// value of a float or double converted to it as well (only where that is
// defined in C: a value above 127 fits unsigned char alone).
TEST_F(DebugTest, PlainCharIsTheUnitsOwn) {
    const char* const source =
        "char c = (char)200;\n"
        "unsigned char uc = 250;\n"
        "signed char sc = -6;\n"
        "float fg = 200.75f;\n"
        "double dg = 201.25;\n"
        "int probe(float fp, double dp)\n"
        "{\n"
        "    float fl = fp + 1;\n"
        "    double dl = dp + 1;\n"
        "    return (int)fl + (int)dl;\n"     // 10
        "}\n"
        "int main(void)\n"
        "{\n"
        "    return probe(fg, dg) + c;\n"
        "}\n";
    const std::vector<std::string> always = {"(int)c", "(int)(char)200", "c == (char)200", "(int)(char)uc",
                                             "(int)*(char *)&uc", "(int)(char)sc", "(int)(char)-1",
                                             "(char)200 > 0", "sizeof(char)", "(int)(unsigned char)sc",
                                             "(int)(signed char)uc"};
    const std::vector<std::string> unsignedonly = {"(int)(char)fg", "(int)(char)dg", "(int)(char)fl",
                                                   "(int)(char)dl", "(int)(char)fp", "(int)(char)dp",
                                                   "(char)fg == (char)200.5"};
    for (const bool unsignedchar : {false, true}) {
        SCOPED_TRACE(unsignedchar ? "unsigned plain char" : "signed plain char");
        write("pc.c", source);
        const Host host = hostbuild(dir.string(), {"pc.c"}, unsignedchar ? "-funsigned-char" : "-fsigned-char");
        if (!host.ok) GTEST_SKIP() << host.why;
        std::vector<std::string> exprs = always;
        if (unsignedchar) exprs.insert(exprs.end(), unsignedonly.begin(), unsignedonly.end());
        std::vector<std::string> gdblines = {"break pc.c:10", "run"};
        std::string commands = "break pc.c:10\ngo\n";
        for (size_t i = 0; i < exprs.size(); ++i) {
            gdblines.push_back("@" + std::to_string(i) + " print " + exprs[i]);
            commands += "x " + exprs[i] + "\n";
        }
        auto gdb = gdbsays(dir.string(), gdblines);
        for (const char* opt : {"", "-O"}) {
            SCOPED_TRACE(opt);
            std::vector<std::string> build = options(opt);
            if (unsignedchar) build.push_back("-p-u");
            const std::string object = this->build("pc", source, build);
            ASSERT_FALSE(object.empty());
            const vekc::Result r = vek(object, commands + "quit\n");
            for (size_t i = 0; i < exprs.size(); ++i)
                EXPECT_EQ(vekvalue(r, exprs[i]), gdbvalue(gdb[std::to_string(i)])) << exprs[i] << "\n" << r.out << r.err;
            EXPECT_EQ(r.err, "");
        }
    }
}

// ---- a step with a place to stop at

TEST_F(DebugTest, AStepWithAPlaceRunsToThePlace) {
    write("c.c", kC);
    write("d.c", kD);
    write("e.c", kE);
    const Host host = hostbuild(dir.string(), {"c.c", "d.c", "e.c"});
    if (!host.ok) GTEST_SKIP() << host.why;
    auto gdb = gdbsays(dir.string(), {"break c.c:9", "break d.c:14", "break d.c:16", "break d.c:17", "run",
                                       "@c9v print v", "@c9cnt print cnt", "continue", "@d14 print r", "continue",
                                       "@d16 print r", "continue", "@d17 print r"});
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        std::vector<std::string> args = {"+debug", "-o", path("prog.o"), path("c.c"), path("d.c"), path("e.c")};
        if (*opt) args.insert(args.begin(), opt);
        ASSERT_EQ(qvbuild(args), 0) << errors;
        // each form of place: function():line, file:line (step, ostep,
        // istep), @address (the start of usecnt: a step there stops in it)
        vekc::Result r = vek(path("prog.o"), "x /x (unsigned)usecnt\nquit\n");
        const std::string usecnt = vekvalue(r, "(unsigned)usecnt");
        ASSERT_EQ(usecnt.rfind("0x", 0), 0u) << r.out << r.err;
        r = vek(path("prog.o"), "break d.c:12\ngo\ndelete *\nstep callc():9\nx v, cnt\nstep d.c:14\nx r\n"
                                "step @" + usecnt + "\nmess \"@@at\\n\"\nstack\nostep d.c:16\nx r\n"
                                "istep d.c:17\nx r\nquit\n");
        EXPECT_EQ(vekvalue(r, "v"), gdbvalue(gdb["c9v"])) << r.out;
        EXPECT_EQ(vekvalue(r, "cnt"), gdbvalue(gdb["c9cnt"])) << r.out;
        EXPECT_EQ(vekvalue(r, "r"), gdbvalue(gdb["d14"])) << r.out;
        EXPECT_TRUE(has(r.out, "@@at\nusecnt(a=1)\nmain()\n")) << r.out;
        const std::string later = r.out.substr(r.out.find("@@at"));
        std::vector<std::string> rs;
        for (const std::string& line : vekc::lines(later))
            if (line.rfind("    r = ", 0) == 0) rs.push_back(line.substr(8));
        EXPECT_EQ(rs, (std::vector<std::string>{gdbvalue(gdb["d16"]), gdbvalue(gdb["d17"])})) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// ---- data breakpoints through pointers, on a register

struct DataCase {
    const char* command;  // vek's, from p.c:41 in main
    const char* gdb;      // gdb's watch of the same place ("" none: a read)
    const char* top;      // where a read stops (no gdb oracle)
};

TEST_F(DebugTest, ADataBreakpointThroughAPointerStopsAtTheAccess) {
    write("p.c", kP);
    const Host host = hostbuild(dir.string(), {"p.c"});
    if (!host.ok) GTEST_SKIP() << host.why;
    const DataCase cases[] = {
        {"dbreak /T:W p->a", "watch -l p->a", ""},   {"dbreak (*p).b", "watch -l (*p).b", ""},
        {"dbreak /T:A p[0].a", "watch -l p[0].a", ""}, {"dbreak /T:W *ip", "watch -l *ip", ""},
        {"dbreak /T:W gp->b", "watch -l gp->b", ""},   {"dbreak /T:R gp->a", "", "get"},
    };
    std::vector<std::map<std::string, std::string>> seen;
    for (const DataCase& c : cases)
        seen.push_back(*c.gdb ? gdbsays(dir.string(), {"break p.c:41", "run", c.gdb, "continue", "@where bt 1",
                                                         "@a print obj.a", "@b print obj.b", "@iv print iv"})
                              : std::map<std::string, std::string>{});
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        ASSERT_FALSE(build("p", kP, options(opt)).empty());
        for (size_t k = 0; k < std::size(cases); ++k) {
            const DataCase& c = cases[k];
            SCOPED_TRACE(c.command);
            const vekc::Result r = vek(path("p.o"), std::string("break p.c:41\ngo\ndelete *\n") + c.command +
                                                        "\ngo\nmess \"@@stop\\n\"\nstack\nx obj.a\nx obj.b\nx iv\nquit\n");
            if (*c.gdb) {
                const std::string where = gdbwhere(seen[k]["where"]);
                EXPECT_EQ(vektop(r.out, "@@stop"), where.substr(0, where.find(':'))) << r.out << r.err;
                EXPECT_EQ(vekvalue(r, "obj.a"), gdbvalue(seen[k]["a"])) << r.out;
                EXPECT_EQ(vekvalue(r, "obj.b"), gdbvalue(seen[k]["b"])) << r.out;
                EXPECT_EQ(vekvalue(r, "iv"), gdbvalue(seen[k]["iv"])) << r.out;
            } else {
                EXPECT_EQ(vektop(r.out, "@@stop"), c.top) << r.out << r.err;
                EXPECT_EQ(vekvalue(r, "obj.a"), "5") << r.out;
            }
            EXPECT_TRUE(has(r.out, "***** breakpoint: ")) << r.out;
        }
        // a watchpoint reports each store and the run goes on; a variable
        // in a register has no address to watch
        const vekc::Result r = vek(path("p.o"), "break p.c:41\ngo\ndelete *\ndwatch /T:W p->a\ngo\n"
                                                "zero\ngo p.c:46\ndelete *\ndbreak r\ndbreak\nquit\n");
        EXPECT_TRUE(has(r.out, "***** watchpoint: p->a (write) \n***** watchpoint: p->a (write) \nprogram ended"))
            << r.out << r.err;
        EXPECT_TRUE(has(r.err, "Error: Illegal argument for Variable break (in a register): r\nError: no breakpoint\n"))
            << r.err;
    }
}

// ---- events of a call: its entry, its variables

TEST_F(DebugTest, EventsOfACallEndWithIt) {
    write("p.c", kP);
    const Host host = hostbuild(dir.string(), {"p.c"});
    if (!host.ok) GTEST_SKIP() << host.why;
    auto gdb = gdbsays(dir.string(), {"break sq", "run", "@v1 print v", "continue", "@v2 print v", "delete",
                                       "break divmod", "ignore 2 1", "continue", "@a print a", "delete",
                                       "break p.c:25", "continue", "watch loc", "continue", "@where bt 1",
                                       "break p.c:30", "continue", "watch arr[m]", "continue", "@left bt 1"});
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        ASSERT_FALSE(build("p", kP, options(opt)).empty());
        // the entry of a function of one line once per call (with a count:
        // the calls); a local's event ends with its call, where gdb's
        // watchpoint ends
        vekc::Result r = vek(path("p.o"), "break /E sq()\ngo\nx v\ngo\nx v\ndelete *\nbreak /E /C:2 divmod()\n"
                                          "go\nx a\ndelete *\nbreak p.c:25\ngo\nbreak loc\ngo\n"
                                          "mess \"@@gone\\n\"\nstack\nquit\n");
        EXPECT_TRUE(has(r.out, "    v = " + gdbvalue(gdb["v1"]) + "\n***** breakpoint p.c sq():15\n    v = " +
                                   gdbvalue(gdb["v2"]) + "\n"))
            << r.out;
        EXPECT_EQ(vekvalue(r, "a"), gdbvalue(gdb["a"])) << r.out;
        const std::string where = gdbwhere(gdb["where"]);
        EXPECT_TRUE(has(r.out, "loc: its function has returned; event 2 removed\n@@gone\n" +
                                   where.substr(0, where.find(':')) + "()\n"))
            << "gdb: " << where << "\n" << r.out << r.err;
        // so do a data breakpoint and a data event through a parameter or
        // a local that points (not another call's store through it)
        r = vek(path("p.o"), "break p.c:8\ngo\ndelete *\ndbreak /T:W m->b\ngo\ngo\nmess \"@@set\\n\"\nstack\n"
                             "break p.c:25\ngo\ndelete *\nbreak lp[0]\ngo\nmess \"@@deep\\n\"\nstack\nquit\n");
        const std::string top = where.substr(0, where.find(':')) + "()\n";
        EXPECT_TRUE(has(r.out, "***** breakpoint: m->b (write) \nm->b: its function has returned; event 1 removed\n"
                               "@@set\n" + top))
            << r.out << r.err;
        EXPECT_TRUE(has(r.out, "lp[0]: its function has returned; event 1 removed\n@@deep\n" + top)) << r.out;
        // an element a call's variable indexes ends with that call too, as
        // gdb's watchpoint on it does
        r = vek(path("p.o"), "break p.c:30\ngo\ndelete *\nbreak arr[m]\ndbreak /T:W arr[m - 1]\ngo\n"
                             "mess \"@@left\\n\"\nstack\nquit\n");
        const std::string left = gdbwhere(gdb["left"]);
        EXPECT_TRUE(has(r.out, "arr[m]: its function has returned; event 1 removed\narr[m - 1]: its function has "
                               "returned; event 2 removed\n@@left\n" + left.substr(0, left.find(':')) + "()\n"))
            << "gdb: " << left << "\n" << r.out << r.err;
        // main's register variable goes with the program's end, not at
        // the next run's first stop
        r = vek(path("p.o"), "break p.c:51\ngo\ndelete *\nbreak r\ngo\nmess \"@@again\\n\"\nzero\ngo\nquit\n");
        EXPECT_TRUE(has(r.out, "program ended, main returned ")) << r.out;
        EXPECT_TRUE(has(r.out, "r: its function has returned; event 1 removed\n@@again\nprogram ended")) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// A call that returns before a data breakpoint of its caller stops the
// run (no statement between): the event on its variable is said to go
// before the stop is reported, in the order the run met them.
TEST_F(DebugTest, AnEventOfACallThatReturnedGoesBeforeTheNextStop) {
    const std::string source = "int depthsum;\n"
                               "int rec(int n)\n"
                               "{\n"
                               "    int buf[2];\n"
                               "    buf[0] = n;\n"
                               "    buf[1] = 0;\n"
                               "    if (n > 0)\n"
                               "        buf[1] = rec(n - 1);\n"   // 8
                               "    buf[0] += buf[1];\n"          // 9
                               "    depthsum += buf[0];\n"
                               "    return buf[0];\n"
                               "}\n"
                               "int main(void)\n"
                               "{\n"
                               "    return rec(3);\n"
                               "}\n";
    ASSERT_FALSE(build("r", source).empty());
    // at the deepest call: n = 2's buf[1] stops, n = 1's buf[0] is watched;
    // n = 1 writes buf[0] and returns, n = 2 stores its buf[1]
    const vekc::Result r = vek(path("r.o"), "break r.c:9\ngo\ndelete *\nmove /u\nmove /u\ndbreak /T:W buf[1]\n"
                                            "move /d\ndwatch /T:W buf[0]\nmess \"@@go\\n\"\ngo\nstack\nquit\n");
    EXPECT_TRUE(has(r.out, "@@go\n***** watchpoint: buf[0] (write) \nbuf[0]: its function has returned; event 2 "
                           "removed\n***** breakpoint: buf[1] (write) \nrec(n=2)\nrec(n=3)\nmain()\n"))
        << r.out << r.err;
    EXPECT_EQ(r.err, "");
}

// ---- what sessions and written command files keep

// Two files with a static helper each and a static cnt each; b.c has a
// static local, a label and a register variable.
const char* const kA =
    "static int cnt = 111;\n"
    "static int helper(int v)\n"
    "{\n"
    "    return v + cnt;\n"
    "}\n"
    "int calla(int v)\n"
    "{\n"
    "    cnt = cnt + v;\n"
    "    return helper(v);\n"
    "}\n";
const char* const kB =
    "static int cnt = 222;\n"
    "int calla(int v);\n"
    "int gval;\n"
    "int *gq = &gval;\n"
    "static int helper(int v)\n"
    "{\n"
    "    int w = v * 2;\n"            // 7
    "    return w + cnt;\n"           // 8
    "}\n"
    "int tick(void)\n"
    "{\n"
    "    static int calls;\n"
    "    register int n = 0;\n"
    "    calls = calls + 1;\n"        // 14
    "    n = calls * 2;\n"
    "again:\n"
    "    if (n < 3) {\n"
    "        n = n + 1;\n"
    "        goto again;\n"
    "    }\n"
    "    return n;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    int r;\n"
    "    r = helper(3);\n"
    "    r = r + calla(4);\n"
    "    r = r + tick();\n"
    "    r = r + tick();\n"
    "    *gq = r;\n"
    "    cnt = cnt + r;\n"
    "    return cnt;\n"
    "}\n";

TEST_F(DebugTest, ASessionKeepsEachEventAsItWasMade) {
    write("a.c", kA);
    write("b.c", kB);
    // labels are in the records with -xx
    ASSERT_EQ(qvbuild({"+debug", "-p-xx", "-o", path("prog.o"), path("a.c"), path("b.c")}), 0) << errors;
    // made where the program stopped in b.c: b.c's helper and cnt, tick's
    // static local, label and register variable
    const vekc::Result made =
        vek(path("prog.o"), "break b.c:7\ngo\ndelete *\nbreak ():8\nbreak /E helper()\nbreak cnt\n"
                            "dbreak /T:W cnt\ngo b.c:14\ngo b.c:14\nbreak calls\nbreak again\n"
                            "break /C:2 tick()\nbreak n\ndbreak /T:W *gq\nmess \"@@made\\n\"\nbreak\ndbreak\n"
                            "session s.ssn\nwrite w.in\nquit\n");
    EXPECT_EQ(made.err,
              "Error: Session File: ./s.ssn: not kept, as no command makes it again:\n"
              "event 8 (break n): n is a variable of a call of tick(): it lives only while that call runs\n"
              "event 9 (dbreak /T:W *gq): *gq: its address comes from the program's values (a pointer or an index)\n"
              "Error: not written, as no command makes it again:\n"
              "event 8 (break n): n is a variable of a call of tick(): it lives only while that call runs\n"
              "event 9 (dbreak /T:W *gq): *gq: its address comes from the program's values (a pointer or an index)\n")
        << made.out;
    // loaded into a fresh vek (no program given: the session loads it),
    // and read as a command file: the same events
    const vekc::Result session = vek("", "session /l s.ssn\nmess \"@@loaded\\n\"\nbreak\ndbreak\nquit\n");
    const vekc::Result written = vek(path("prog.o"), "input w.in\nmess \"@@loaded\\n\"\nbreak\ndbreak\nquit\n");
    const std::string listed = session.out.substr(std::min(session.out.size(), session.out.find("@@loaded")));
    EXPECT_EQ(listed, written.out.substr(std::min(written.out.size(), written.out.find("@@loaded"))));
    // (a line of a static function by its file and line: no location
    // names a file, a function and a line; b.c's cnt by its file, as
    // another file has the name)
    const std::string kept =
        "@@loaded\n"
        "(1)    b.c:8  {} (user) (count = 1, left = 1) (on)\n"
        "(2)    b.c helper():6  {} (user) (count = 1, left = 1) (on)\n"
        "(3)   b.c:cnt   {} (user) (count = 1, left = 1) (on)\n"
        "(4)    b.c:cnt (write)   {} (user) (count = 1, left = 1) (on)\n"
        "(5)   tick():calls   {} (user) (count = 1, left = 1) (on)\n"
        "(6)    tick():again (0x";
    EXPECT_EQ(listed.substr(0, kept.size()), kept) << session.out << session.err;
    EXPECT_TRUE(has(listed, "(7)    b.c tick():11:22  {} (user) (count = 2, left = 2) (on)\n")) << listed;
    EXPECT_EQ(session.err, "");
    EXPECT_EQ(written.err, "");
    // each stops where the one it was made from stops: b.c's helper
    const vekc::Result ran = vek("", "session /l s.ssn\ngo\nstack\ngo\nstack\nquit\n");
    EXPECT_TRUE(has(ran.out, "***** breakpoint b.c helper():6\nhelper(v=3)\nmain()\n***** breakpoint b.c:8\nhelper(v=3)\n"))
        << ran.out << ran.err;
}

// A file's function followed by a line names no location: the text is
// read whole and refused, and nothing is made or run (break b.c:helper():7
// made the whole function's event and then said "missing ';'").
TEST_F(DebugTest, AFilesFunctionAndALineAreRefusedWhole) {
    write("a.c", kA);
    write("b.c", kB);
    ASSERT_EQ(qvbuild({"+debug", "-o", path("prog.o"), path("a.c"), path("b.c")}), 0) << errors;
    const vekc::Result r = vek(path("prog.o"), "break b.c:helper():7\nwatch b.c:helper():7:8 {x w}\n"
                                               "go b.c:helper():7\nprint b.c:helper():7\ndelete b.c:helper():7\n"
                                               "mess \"@@none\\n\"\nbreak\nwatch\nstack\n"
                                               "break b.c:helper():\nbreak b.c:7\nmess \"@@made\\n\"\nbreak\nquit\n");
    const std::string why = ": no location names a file, a function and more (b.c:7 or helper():7)\n";
    EXPECT_EQ(r.err, "Error: b.c:helper():7" + why + "Error: b.c:helper():7:8: no location names a file, a "
                     "function and more (b.c:7:8 or helper():7:8)\nError: b.c:helper():7" + why +
                     "Error: b.c:helper():7" + why + "Error: b.c:helper():7" + why +
                     "Error: no breakpoint\nError: no breakpoint\n");
    // nothing made, nothing ran (no frame to list); b.c:helper(): is
    // b.c:helper(), as f(): is f()
    EXPECT_TRUE(has(r.out, "@@none\n(1)   b.c helper():6:9  {} (user) (count = 1, left = 1) (on)\n"
                           "(2)   b.c:7  {} (user) (count = 1, left = 1) (on)\n@@made\n"
                           "(1)    b.c helper():6:9  {} (user) (count = 1, left = 1) (on)\n"
                           "(2)    b.c:7  {} (user) (count = 1, left = 1) (on)\n"))
        << r.out;
}

// A written command file gives back what a session does: events switched
// off stay off, a file's static made where no call runs (main's file's,
// as the name means it there) keeps its file, a
// monitor of a call's variable is kept where it cannot be evaluated yet;
// an event that neither can make again is named at once (a line of b.c's
// helper, which by its file and line would be one event with the file's
// event there); and -s with the program loads the session after the
// program.
TEST_F(DebugTest, AWrittenFileKeepsWhatASessionKeeps) {
    write("a.c", kA);
    write("b.c", kB);
    ASSERT_EQ(qvbuild({"+debug", "-o", path("prog.o"), path("a.c"), path("b.c")}), 0) << errors;
    const vekc::Result made =
        vek(path("prog.o"), "break /I cnt\nbreak b.c:7\ngo\nwatch ():8 {x w}\nbreak /C:2 b.c:8\nmonit w\n"
                            "monit gval\nbreak /I b.c:14\ndbreak /I /T:W gval\ndwatch /I cnt\nwrite w.in\n"
                            "session s.ssn\nquit\n");
    const std::string lost =
        "event 3 (watch helper():8 {x w}): no location names b.c's helper() and a line, and b.c:8 is event 4's\n";
    EXPECT_EQ(made.err, "Error: not written, as no command makes it again:\n" + lost +
                            "Error: Session File: ./s.ssn: not kept, as no command makes it again:\n" + lost);
    std::ifstream in(path("w.in"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "break /i b.c:cnt\nbreak b.c:7\nbreak /C:2 b.c:8\nbreak /i b.c:14\ndbreak /T:W /i gval\n"
              "dwatch /i b.c:cnt\nmonit w\nmonit gval\n");
    for (const char* from : {"-i w.in", "-s s.ssn"}) {
        SCOPED_TRACE(from);
        const vekc::Result r = vekc::run(dir.string(), path("prog.o"),
                                         "mess \"@@loaded\\n\"\nbreak\ndwatch\ngo\nstack\nwrite /m m.in\nquit\n", from);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.substr(std::min(r.out.size(), r.out.find("@@loaded"))),
                  "@@loaded\n"
                  "(1)   b.c:cnt   {} (user) (count = 1, left = 1) (off)\n"
                  "(2)    b.c:7  {} (user) (count = 1, left = 1) (on)\n"
                  "(3)    b.c:8  {} (user) (count = 2, left = 2) (on)\n"
                  "(4)    b.c:14  {} (user) (count = 1, left = 1) (off)\n"
                  "(5)    gval (write)   {} (user) (count = 1, left = 1) (off)\n"
                  "(6)    b.c:cnt (access)   {} (user) (count = 1, left = 1) (off)\n"
                  "***** breakpoint b.c:7\nhelper(v=3)\nmain()\n");
        std::ifstream monitors(path("m.in"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(monitors), {}), "monit w\nmonit gval\n");
    }
    // A kept data event names its variable with its file (b.c:cnt); the
    // variable is what finds it again, not the text: cnt from main's file
    // is the same event, which a second break updates and delete removes.
    const vekc::Result kept =
        vek(path("prog.o"), "break cnt\nsession s.ssn\ndelete *\nsession /l s.ssn\nmess \"@@loaded\\n\"\nbreak\n"
                            "break /C:3 cnt\nmess \"@@again\\n\"\nbreak\ndelete cnt\nmess \"@@deleted\\n\"\nbreak\n"
                            "delete b.c:cnt\nquit\n");
    const std::string three = "b.c:cnt   {} (user) (count = 3, left = 3) (on)\n";
    EXPECT_EQ(kept.out.substr(std::min(kept.out.size(), kept.out.find("@@loaded"))),
              "@@loaded\n(1)   b.c:cnt   {} (user) (count = 1, left = 1) (on)\n" + three + "@@again\n(1)   " +
                  three + "@@deleted\n")
        << kept.out;
    EXPECT_EQ(kept.err, "Error: no breakpoint\nError: Unknown Data Event: b.c:cnt\n");
}

}  // namespace
