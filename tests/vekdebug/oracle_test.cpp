// vek against gdb on the same C: each program of corpus/ is built with
// qvbuild +debug (plain and with -O) for vek and with the host compiler
// (gcc -O0 -g) for gdb. At each stop its comments ask for (//@enter f: the
// entry of f; //@line [n]: that line, on its n-th pass), the values of every
// argument and local gdb shows, of every global of the program, and the
// call stack's functions and arguments must be what vek shows.
//
// Values are compared leaf by leaf: a structure by its members, an array by
// its elements, a pointer by whether it is null and by what it points to
// (the addresses of the two machines differ). At a function's entry the
// locals hold no value yet in either program: only the arguments count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "vekc.h"

namespace fs = std::filesystem;

namespace {

// ---- the corpus

struct Stop {
    std::string function;  // the entry of this function, or
    int line = 0;          // this line,
    int pass = 1;          // on this pass
    std::string name() const {
        return function.empty() ? "line " + std::to_string(line) + (pass > 1 ? " pass " + std::to_string(pass) : "")
                                : "entry of " + function;
    }
};

struct Program {
    std::string name;  // without ".c"
    std::vector<Stop> stops;
    std::vector<std::string> globals;
};

Program readprogram(const std::string& name) {
    Program p;
    p.name = name;
    std::ifstream in(fs::path(CORPUS_DIR) / (name + ".c"));
    const std::regex global(R"(^(?:static\s+)?(?:int|unsigned|struct\s+\w+)\s+(\w+)\s*(?:\[[^\]]*\])?\s*[=;])");
    std::string text;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::smatch m;
        if (std::regex_search(line, m, global)) p.globals.push_back(m[1]);
        size_t at = line.find("//@line");
        if (at != std::string::npos) {
            Stop s;
            s.line = number;
            std::istringstream rest(line.substr(at + 7));
            rest >> s.pass;
            if (s.pass < 1) s.pass = 1;
            p.stops.push_back(s);
        }
        at = line.find("//@enter");
        if (at != std::string::npos) {
            std::istringstream rest(line.substr(at + 8));
            for (std::string f; rest >> f && f != "*/";) p.stops.push_back({f, 0, 1});
        }
    }
    return p;
}

std::vector<std::string> corpus() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(CORPUS_DIR))
        if (e.path().extension() == ".c") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- values

// One scalar of a value: its C expression and its text.
struct Leaf {
    std::string path, value;
    bool pointer() const { return value.rfind("0x", 0) == 0; }
    bool null() const { return value == "0x0"; }
};

// gdb's value syntax: "{x = 1, y = {2, 3}}" into the leaves p.x, p.y[0],
// p.y[1]; a scalar is its text up to the next ',' or '}'.
void leaves(const std::string& text, size_t& i, const std::string& path, std::vector<Leaf>& out) {
    auto blanks = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    blanks();
    if (i < text.size() && text[i] == '{') {
        ++i;
        for (int index = 0;; ++index) {
            blanks();
            if (i >= text.size() || text[i] == '}') break;
            // "name = value" or a plain element
            size_t j = i;
            while (j < text.size() && (std::isalnum(uint8_t(text[j])) || text[j] == '_')) ++j;
            std::string sub = path + "[" + std::to_string(index) + "]";
            if (j > i && text.compare(j, 3, " = ") == 0) {
                sub = path + "." + text.substr(i, j - i);
                i = j + 3;
            }
            leaves(text, i, sub, out);
            blanks();
            if (i < text.size() && text[i] == ',') ++i;
        }
        if (i < text.size()) ++i;
        return;
    }
    size_t j = i;
    while (j < text.size() && text[j] != ',' && text[j] != '}') ++j;
    std::string v = text.substr(i, j - i);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    // "0x55d0 <widths+4>": the address alone
    if (size_t sp = v.find(" <"); v.rfind("0x", 0) == 0 && sp != std::string::npos) v.resize(sp);
    out.push_back({path, v});
    i = j;
}

std::vector<Leaf> leavesof(const std::string& path, const std::string& value) {
    std::vector<Leaf> out;
    size_t i = 0;
    leaves(value, i, path, out);
    return out;
}

// A call stack line "f(a=1,p=<ptr>)": blanks dropped, addresses made alike.
std::string stackline(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    static const std::regex address("0x[0-9a-f]*[1-9a-f][0-9a-f]*(<[^>]*>)?");
    return std::regex_replace(text, address, "<ptr>");
}

// ---- the two debuggers

std::string runout(const std::string& cmd) {
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct GdbStop {
    bool reached = false;
    std::vector<Leaf> values;       // arguments, locals, globals
    std::vector<std::string> stack;
    std::string raw;
};

// gdb -batch at a stop: the sections between "@@" marks.
std::map<std::string, std::vector<std::string>> gdbsections(const std::string& exe, const std::string& file,
                                                             const Stop& stop, const std::vector<std::string>& exprs,
                                                             std::string& raw) {
    std::string cmd = "gdb -batch -nx -ex 'set width 0' -ex 'set height 0' -ex 'set print frame-arguments all'"
                      " -ex 'set print repeats unlimited' -ex 'set print pretty off'";
    cmd += " -ex " + quoted("break " + (stop.function.empty() ? file + ":" + std::to_string(stop.line) : stop.function));
    if (stop.pass > 1) cmd += " -ex " + quoted("ignore 1 " + std::to_string(stop.pass - 1));
    cmd += " -ex run -ex 'echo @@args\\n' -ex 'info args' -ex 'echo @@locals\\n' -ex 'info locals'"
           " -ex 'echo @@bt\\n' -ex bt -ex 'echo @@print\\n'";
    for (const std::string& e : exprs) cmd += " -ex " + quoted("print " + e);
    cmd += " -ex 'echo @@end\\n' " + quoted(exe) + " 2>&1";
    raw = runout(cmd);
    std::map<std::string, std::vector<std::string>> sections;
    std::string current;
    for (const std::string& line : vekc::lines(raw)) {
        if (line.rfind("@@", 0) == 0) {
            current = line.substr(2);
            continue;
        }
        if (!current.empty()) sections[current].push_back(line);
    }
    return sections;
}

// "name = value" lines of info args and info locals.
void namedvalues(const std::vector<std::string>& lines, std::vector<Leaf>& out) {
    for (const std::string& line : lines) {
        size_t eq = line.find(" = ");
        if (eq == std::string::npos || line.rfind("No ", 0) == 0) continue;
        for (Leaf& l : leavesof(line.substr(0, eq), line.substr(eq + 3))) out.push_back(l);
    }
}

// "$n = value" lines of print, in the order asked.
std::vector<std::string> printed(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind("$", 0) == 0 && line.find(" = ") != std::string::npos) out.push_back(line.substr(line.find(" = ") + 3));
    return out;
}

GdbStop gdbstop(const std::string& exe, const std::string& file, const Stop& stop, const Program& p) {
    GdbStop g;
    std::string raw;
    auto sec = gdbsections(exe, file, stop, p.globals, raw);
    g.raw = raw;
    if (!sec.count("args")) return g;
    g.reached = true;
    namedvalues(sec["args"], g.values);
    if (!stop.function.empty()) {
        // the locals hold no value before their declarations have run
    } else {
        namedvalues(sec["locals"], g.values);
    }
    std::vector<std::string> globals = printed(sec["print"]);
    for (size_t k = 0; k < globals.size() && k < p.globals.size(); ++k)
        for (Leaf& l : leavesof(p.globals[k], globals[k])) g.values.push_back(l);
    static const std::regex frame(R"(^#\d+\s+(?:0x[0-9a-f]+ in )?(\w+) \((.*)\) at )");
    for (const std::string& line : sec["bt"]) {
        std::smatch m;
        if (std::regex_search(line, m, frame)) g.stack.push_back(stackline(m[1].str() + "(" + m[2].str() + ")"));
    }
    // what the pointers point to, one level down
    std::vector<std::string> targets;
    for (const Leaf& l : g.values)
        if (l.pointer() && !l.null()) targets.push_back("*" + l.path);
    if (!targets.empty()) {
        auto more = gdbsections(exe, file, stop, targets, raw);
        std::vector<std::string> values = printed(more["print"]);
        for (size_t k = 0; k < values.size() && k < targets.size(); ++k) {
            const std::string base = targets[k].substr(1);
            for (Leaf& l : leavesof(targets[k], values[k])) {
                // *p.x is (*p).x: written p->x
                if (l.path.size() > targets[k].size() && l.path[targets[k].size()] == '.')
                    l.path = base + "->" + l.path.substr(targets[k].size() + 1);
                else if (l.path.size() > targets[k].size())
                    l.path = "(" + targets[k] + ")" + l.path.substr(targets[k].size());
                if (!l.pointer()) g.values.push_back(l);
            }
        }
    }
    return g;
}

struct VekStop {
    std::map<std::string, std::string> values;
    std::vector<std::string> stack;
    std::string raw;
};

VekStop vekstop(const std::string& dir, const std::string& object, const std::string& file, const Stop& stop,
                const std::vector<Leaf>& leaves) {
    std::string cmds = "break ";
    if (stop.pass > 1) cmds += "/C:" + std::to_string(stop.pass) + " ";
    cmds += stop.function.empty() ? file + ":" + std::to_string(stop.line) : stop.function + "()";
    cmds += "\ngo\n";
    for (const Leaf& l : leaves) cmds += "x " + l.path + "\n";
    cmds += "mess \"@@stack\\n\"\nstack\nquit\n";
    const vekc::Result r = vekc::run(dir, object, cmds);
    VekStop v;
    v.raw = r.out + r.err;
    bool stack = false;
    for (const std::string& line : vekc::lines(r.out)) {
        if (line == "@@stack") {
            stack = true;
            continue;
        }
        if (stack) {
            if (!line.empty()) v.stack.push_back(stackline(line));
            continue;
        }
        size_t eq = line.find(" = ");
        if (line.rfind("    ", 0) == 0 && eq != std::string::npos) v.values[line.substr(4, eq - 4)] = line.substr(eq + 3);
    }
    return v;
}

// ---- the comparison

struct Case {
    std::string program;
    bool optimized;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const std::string& n : corpus())
        for (bool o : {false, true}) out.push_back({n, o});
    return out;
}

class GdbOracle : public rt::RuntimeTest, public ::testing::WithParamInterface<Case> {};

TEST_P(GdbOracle, VekShowsWhatGdbShows) {
    if (std::system("gdb --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "gdb is not installed";
    if (std::system("cc --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no host C compiler";
    const Case& c = GetParam();
    const Program p = readprogram(c.program);
    ASSERT_FALSE(p.stops.empty()) << c.program << " asks for no stop";
    const std::string file = c.program + ".c";
    fs::copy_file(fs::path(CORPUS_DIR) / file, dir / file);
    std::vector<std::string> args = {"+debug", "-o", path("prog.o"), path(file)};
    if (c.optimized) args.insert(args.begin(), "-O");
    ASSERT_EQ(qvbuild(args), 0) << errors;
    const std::string cc = "cd " + quoted(dir.string()) + " && cc -O0 -g -w -o host " + file;
    ASSERT_EQ(std::system(cc.c_str()), 0);
    for (const Stop& stop : p.stops) {
        SCOPED_TRACE(file + ", " + stop.name());
        const GdbStop g = gdbstop(path("host"), file, stop, p);
        ASSERT_TRUE(g.reached) << "gdb did not stop:\n" << g.raw;
        const VekStop v = vekstop(dir.string(), path("prog.o"), file, stop, g.values);
        int differ = 0;
        for (const Leaf& l : g.values) {
            auto it = v.values.find(l.path);
            std::string got = it == v.values.end() ? "(not shown)" : it->second;
            // vek writes a null pointer NULL
            const bool gotnull = got == "NULL" || got == "0x0";
            bool same = l.pointer() ? (got.rfind("0x", 0) == 0 || gotnull) && gotnull == l.null() : got == l.value;
            if (!same) {
                ++differ;
                ADD_FAILURE() << l.path << ": gdb " << l.value << ", vek " << got;
            }
        }
        EXPECT_EQ(v.stack, g.stack);
        if (differ || v.stack != g.stack) ADD_FAILURE() << "vek:\n" << v.raw << "gdb:\n" << g.raw;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, GdbOracle, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return i.param.program + (i.param.optimized ? "_optimized" : "_plain");
                         });

}  // namespace
