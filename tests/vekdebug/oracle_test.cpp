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
#include <sstream>

#include "stdregex.h"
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
    const std::regex global(
        R"(^(?:static\s+)?(?:(?:unsigned|signed|char|short|int|struct\s+\w+)\s+)+\**(\w+)\s*(?:\[[^\]]*\])*\s*[=;])");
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

// ---- values

// One scalar of a value: its C expression and its text.
struct Leaf {
    std::string path, value;
    bool pointer() const { return value.rfind("0x", 0) == 0; }
    bool null() const { return value == "0x0"; }
};

// One value of gdb as vek writes it: a character without its quoted form
// ("-5 '\373'"), a pointer without its type ("(int *) 0x7ffc") or the symbol
// it points into ("0x55d0 <widths+4>").
std::string scalar(std::string v) {
    static const std::regex character(R"( '(?:\\.|[^'\\])*'$)");
    static const std::regex typed(R"(^\([^)]*\) (0x))");
    static const std::regex symbol(R"(^(0x[0-9a-f]+) <[^>]*>$)");
    while (!v.empty() && v.back() == ' ') v.pop_back();
    v = std::regex_replace(v, character, "");
    v = std::regex_replace(v, typed, "$1");
    return std::regex_replace(v, symbol, "$1");
}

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
    // up to the next ',' or '}' outside a character's quotes: "44 ','"
    size_t j = i;
    for (char quote = 0; j < text.size() && (quote || (text[j] != ',' && text[j] != '}')); ++j) {
        if (quote && text[j] == '\\')
            ++j;
        else if (text[j] == '\'')
            quote = quote ? 0 : '\'';
    }
    out.push_back({path, scalar(text.substr(i, j - i))});
    i = j;
}

std::vector<Leaf> leavesof(const std::string& path, const std::string& value) {
    std::vector<Leaf> out;
    size_t i = 0;
    leaves(value, i, path, out);
    return out;
}

// A call stack line "f(a=1,p=<ptr>)": blanks dropped, addresses made alike,
// gdb's text of what a char pointer points to dropped, a null pointer NULL.
std::string stackline(std::string text) {
    static const std::regex character(R"( '(?:\\.|[^'\\])*')");
    text = std::regex_replace(text, character, "");
    static const std::regex string(R"( "(?:\\.|[^"\\])*"(?:\.\.\.)?)");
    text = std::regex_replace(text, string, "");
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    static const std::regex null("=0x0+([,)])");
    text = std::regex_replace(text, null, "=NULL$1");
    static const std::regex address("0x[0-9a-f]*[1-9a-f][0-9a-f]*(<[^>]*>)?");
    return std::regex_replace(text, address, "<ptr>");
}

// ---- the two debuggers

std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct GdbStop {
    bool reached = false;
    std::vector<Leaf> values;       // arguments, locals, globals
    std::vector<std::string> stack;
    std::string raw;
};

// gdb's output split at its "@@name" marks; "@@stop n" begins the sections
// of stop n, "@@end" ends them.
using Sections = std::map<std::string, std::vector<std::string>>;

std::map<size_t, Sections> splitstops(const std::string& raw) {
    std::map<size_t, Sections> stops;
    Sections* at = nullptr;
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : vekc::lines(raw)) {
        if (line.rfind("@@stop ", 0) == 0) {
            at = &stops[std::stoul(line.substr(7))];
            current = nullptr;
        } else if (at && line.rfind("@@", 0) == 0) {
            current = &(*at)[line.substr(2)];
        } else if (current) {
            current->push_back(line);
        }
    }
    return stops;
}

std::string gdblocation(const std::string& file, const Stop& stop) {
    return stop.function.empty() ? file + ":" + std::to_string(stop.line) : stop.function;
}

const char* const kGdbSettings[] = {"set width 0", "set height 0", "set pagination off", "set confirm off",
                                    "set print frame-arguments all", "set print repeats unlimited",
                                    "set print pretty off"};

// What gdb lists at a stop, then the values of the expressions.
std::vector<std::string> gdbstopcommands(size_t n, const std::vector<std::string>& exprs) {
    std::vector<std::string> out = {"echo @@stop " + std::to_string(n) + "\\n", "echo @@args\\n", "info args",
                                    "echo @@locals\\n", "info locals", "echo @@bt\\n", "bt", "echo @@print\\n"};
    for (const std::string& e : exprs) out.push_back("print " + e);
    out.push_back("echo @@end\\n");
    return out;
}

// One gdb run through every stop: a breakpoint each (with its passes to
// ignore), disabled once it has stopped there.
std::map<size_t, Sections> gdbrun(const std::string& exe, const std::string& file, const std::vector<Stop>& stops,
                                  const std::vector<std::vector<std::string>>& exprs, std::string& raw) {
    std::ofstream script(exe + ".gdb");
    for (const char* setting : kGdbSettings) script << setting << "\n";
    for (size_t k = 0; k < stops.size(); ++k) {
        const size_t number = k + 1;
        script << "break " << gdblocation(file, stops[k]) << "\n";
        if (stops[k].pass > 1) script << "ignore " << number << " " << stops[k].pass - 1 << "\n";
        script << "commands " << number << "\nsilent\n";
        for (const std::string& c : gdbstopcommands(k, exprs[k])) script << c << "\n";
        script << "disable " << number << "\ncontinue\nend\n";
    }
    script << "run\n";
    script.close();
    raw = vekc::output("gdb -batch -nx -x " + quoted(exe + ".gdb") + " " + quoted(exe) + " 2>&1");
    return splitstops(raw);
}

// gdb at one stop, each command on its own: an expression that gdb cannot
// print fails alone.
Sections gdbalone(const std::string& exe, const std::string& file, const Stop& stop,
                  const std::vector<std::string>& exprs, std::string& raw) {
    std::string cmd = "gdb -batch -nx";
    for (const char* setting : kGdbSettings) cmd += " -ex " + quoted(setting);
    cmd += " -ex " + quoted("break " + gdblocation(file, stop));
    if (stop.pass > 1) cmd += " -ex " + quoted("ignore 1 " + std::to_string(stop.pass - 1));
    cmd += " -ex run";
    for (const std::string& c : gdbstopcommands(0, exprs)) cmd += " -ex " + quoted(c);
    cmd += " " + quoted(exe) + " 2>&1";
    raw = vekc::output(cmd);
    return splitstops(raw)[0];
}

// The sections of every stop: from one run through them all, and from a run
// of its own for a stop where that run ended early or whose breakpoint
// shares its address with an earlier one (gdb stopped there for the first).
std::vector<Sections> gdbsections(const std::string& exe, const std::string& file, const std::vector<Stop>& stops,
                                  const std::vector<std::vector<std::string>>& exprs, std::vector<std::string>& raw) {
    std::string all;
    std::map<size_t, Sections> found = gdbrun(exe, file, stops, exprs, all);
    std::map<std::string, size_t> first;  // address -> the first stop there
    std::vector<bool> shared(stops.size());
    static const std::regex placed(R"(^Breakpoint (\d+) at (0x[0-9a-f]+))");
    for (const std::string& line : vekc::lines(all)) {
        std::smatch m;
        if (!std::regex_search(line, m, placed)) continue;
        const size_t k = std::stoul(m[1].str()) - 1;
        if (k < stops.size() && !first.emplace(m[2].str(), k).second) shared[k] = true;
    }
    std::vector<Sections> out(stops.size());
    for (size_t k = 0; k < stops.size(); ++k) {
        raw[k] += all;
        if (!shared[k] && found[k].count("end")) {
            out[k] = found[k];
        } else {
            std::string alone;
            out[k] = gdbalone(exe, file, stops[k], exprs[k], alone);
            raw[k] += alone;
        }
    }
    return out;
}

// "name = value" lines of info args and info locals. Of several variables
// of one name only the first counts: info locals lists the innermost
// block's first, and that is the one the name means (and a local of a
// block hides an argument of its name).
void namedvalues(const std::vector<std::string>& lines, std::vector<Leaf>& out) {
    std::vector<std::string> names;
    for (const Leaf& l : out) names.push_back(l.path.substr(0, l.path.find_first_of(".[-(")));
    for (const std::string& line : lines) {
        size_t eq = line.find(" = ");
        if (eq == std::string::npos || line.rfind("No ", 0) == 0) continue;
        const std::string name = line.substr(0, eq);
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(name);
        for (Leaf& l : leavesof(name, line.substr(eq + 3))) out.push_back(l);
    }
}

// "$n = value" lines of print, in the order asked.
std::vector<std::string> printed(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind("$", 0) == 0 && line.find(" = ") != std::string::npos) out.push_back(line.substr(line.find(" = ") + 3));
    return out;
}

// What gdb shows at each stop of the program, with what the pointers point
// to, one level down.
std::vector<GdbStop> gdbstops(const std::string& exe, const std::string& file, const Program& p) {
    std::vector<GdbStop> out(p.stops.size());
    std::vector<std::string> raw(p.stops.size());
    const std::vector<Sections> sections =
        gdbsections(exe, file, p.stops, std::vector<std::vector<std::string>>(p.stops.size(), p.globals), raw);
    std::vector<std::vector<std::string>> targets(p.stops.size());
    for (size_t k = 0; k < p.stops.size(); ++k) {
        GdbStop& g = out[k];
        Sections sec = sections[k];
        if (!sec.count("args")) continue;
        g.reached = true;
        // at a function's entry the locals hold no value before their
        // declarations have run
        if (p.stops[k].function.empty()) namedvalues(sec["locals"], g.values);
        namedvalues(sec["args"], g.values);
        std::vector<std::string> globals = printed(sec["print"]);
        for (size_t i = 0; i < globals.size() && i < p.globals.size(); ++i)
            for (Leaf& l : leavesof(p.globals[i], globals[i])) g.values.push_back(l);
        static const std::regex frame(R"(^#\d+\s+(?:0x[0-9a-f]+ in )?(\w+) \((.*)\) at )");
        for (const std::string& line : sec["bt"]) {
            std::smatch m;
            if (std::regex_search(line, m, frame)) g.stack.push_back(stackline(m[1].str() + "(" + m[2].str() + ")"));
        }
        for (const Leaf& l : g.values)
            if (l.pointer() && !l.null()) targets[k].push_back("*" + l.path);
    }
    const bool pointers = std::any_of(targets.begin(), targets.end(), [](const auto& t) { return !t.empty(); });
    if (!pointers) {
        for (size_t k = 0; k < out.size(); ++k) out[k].raw = raw[k];
        return out;
    }
    const std::vector<Sections> more = gdbsections(exe, file, p.stops, targets, raw);
    for (size_t k = 0; k < p.stops.size(); ++k) {
        out[k].raw = raw[k];
        Sections sec = more[k];
        const std::vector<std::string> values = printed(sec["print"]);
        const std::vector<std::string>& t = targets[k];
        for (size_t i = 0; i < values.size() && i < t.size(); ++i) {
            const std::string base = t[i].substr(1);
            for (Leaf& l : leavesof(t[i], values[i])) {
                // *p.x is (*p).x: written p->x
                if (l.path.size() > t[i].size() && l.path[t[i].size()] == '.')
                    l.path = base + "->" + l.path.substr(t[i].size() + 1);
                else if (l.path.size() > t[i].size())
                    l.path = "(" + t[i] + ")" + l.path.substr(t[i].size());
                if (!l.pointer()) out[k].values.push_back(l);
            }
        }
    }
    return out;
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

class GdbOracle : public rt::RuntimeTest, public ::testing::WithParamInterface<vekc::CorpusCase> {};

TEST_P(GdbOracle, VekShowsWhatGdbShows) {
    if (std::system("gdb --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "gdb is not installed";
    if (std::system("cc --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no host C compiler";
    const vekc::CorpusCase& c = GetParam();
    const Program p = readprogram(c.program);
    ASSERT_FALSE(p.stops.empty()) << c.program << " asks for no stop";
    const std::string file = c.program + ".c";
    fs::copy_file(fs::path(CORPUS_DIR) / file, dir / file);
    std::vector<std::string> args = {"+debug", "-o", path("prog.o"), path(file)};
    if (c.optimized) args.insert(args.begin(), "-O");
    ASSERT_EQ(qvbuild(args), 0) << errors;
    const std::string cc = "cd " + quoted(dir.string()) + " && cc -O0 -g -w -o host " + file;
    ASSERT_EQ(std::system(cc.c_str()), 0);
    const std::vector<GdbStop> seen = gdbstops(path("host"), file, p);
    for (size_t k = 0; k < p.stops.size(); ++k) {
        const Stop& stop = p.stops[k];
        const GdbStop& g = seen[k];
        SCOPED_TRACE(file + ", " + stop.name());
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

INSTANTIATE_TEST_SUITE_P(Corpus, GdbOracle, ::testing::ValuesIn(vekc::corpuscases()),
                         [](const ::testing::TestParamInfo<vekc::CorpusCase>& i) { return vekc::casename(i.param); });

}  // namespace
