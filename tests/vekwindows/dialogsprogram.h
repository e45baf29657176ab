// The program the dialog table works on, generated from two axes: the
// kinds of place a variable lives in (global, a static of one name in two
// files, static local, local, register variable, register and stack
// parameter, member, element, through a pointer) and the types it has
// (float and double first, the integers, a pointer, an enum; a bit-field
// and a char * string beside them). Every variable is named after its kind
// and type (g_f, sl_d, k_ll, ...), holds a value of its own when the
// program stops in probe at the stop line, and is written once more on a
// line of its own below it, where a right click finds it. Beside them the
// functions a word may name: a static function of one name in each file
// (twin), an extern one of each file (twice in a.c, bside in b.c), each
// named in both files.
#pragma once

#include <string>
#include <vector>

namespace vekdialogs {

struct TypeAxis {
    const char* key;     // the variable names' suffix
    const char* ctype;
    const char* there;   // the value it holds at the stop
    const char* other;   // the same name's value in b.c, and the parameters'
    bool floating;
    // The number typed over it, and what x prints of it once written.
    int typed;
    const char* typedshows;
};

// (the integers type 42, a character '*'; the enum its last enumerator)
inline const TypeAxis kTypes[] = {
    {"f", "float", "1.5f", "0.7343f", true, 42, "42.0"},
    {"d", "double", "2.25", "0.1", true, 42, "42.0"},
    {"c", "char", "'A'", "'q'", false, 42, "42"},
    {"s", "short", "-1234", "321", false, 42, "42"},
    {"i", "int", "200", "-99", false, 42, "42"},
    {"u", "unsigned", "3000000000u", "7u", false, 42, "42"},
    {"ll", "long long", "-50000000LL", "9LL", false, 42, "42"},
    {"p", "int *", "&anchor[1]", "&anchor[3]", false, 42, "0x2a"},
    {"e", "enum colour", "GREEN", "RED", false, 9, "BLUE"},
};

enum class Kind { Global, FileStatic, OtherFileStatic, StaticLocal, Local, Register, RegParam, StackParam,
                  Member, Element, Pointer, BitField, String, Function };

struct Place {
    Kind kind;
    const TypeAxis* type;   // null for the bit-field and the string
    std::string path;       // as x takes it
    std::string file;       // the file whose line shows it
    int line = 0;           // that line
    std::string word;       // the word of the line a right click is on
    bool filescope() const {
        return kind == Kind::Global || kind == Kind::FileStatic || kind == Kind::OtherFileStatic;
    }
    bool local() const {
        return kind == Kind::StaticLocal || kind == Kind::Local || kind == Kind::Register ||
               kind == Kind::RegParam || kind == Kind::StackParam;
    }
};

struct Program {
    std::string a, b;   // a.c and b.c
    int stopline = 0;   // in a.c
    std::vector<Place> places;
};

inline const char* kindname(Kind k) {
    static const char* const names[] = {"global", "static", "b.c static", "static local", "local", "register",
                                        "register parameter", "stack parameter", "member", "element",
                                        "through a pointer", "bit-field", "string", "function"};
    return names[int(k)];
}

// The program text and its places.
inline Program makeprogram() {
    Program p;
    std::vector<std::string> a, b, body, uses, buses;
    auto add = [&p](Kind kind, const TypeAxis* t, std::string path, std::string word) {
        p.places.push_back({kind, t, std::move(path), "", 0, std::move(word)});
    };
    a.push_back("enum colour { RED, GREEN = 5, BLUE = 9 };");
    a.push_back("int anchor[4];");
    std::string rec = "struct rec {";
    for (const TypeAxis& t : kTypes) rec += std::string(" ") + t.ctype + " m_" + t.key + ";";
    rec += " int bits : 5; unsigned ubits : 3; };";
    a.push_back(rec);
    b.push_back("enum colour { RED, GREEN = 5, BLUE = 9 };");
    b.push_back("extern int anchor[4];");
    std::string params, args, recinit = "struct rec g_rec = {";
    int regs = 0;
    for (const TypeAxis& t : kTypes) {
        const std::string k = t.key, ct = t.ctype;
        a.push_back(ct + " g_" + k + " = " + t.there + ";");
        a.push_back("static " + ct + " s_" + k + " = " + t.there + ";");
        b.push_back("static " + ct + " s_" + k + " = " + t.other + ";");
        a.push_back(ct + " e_" + k + "[3] = {" + t.other + ", " + t.there + ", " + t.other + "};");
        a.push_back(ct + " *q_" + k + " = &e_" + k + "[2];");
        recinit += std::string(t.there) + ", ";
        body.push_back("    static " + ct + " sl_" + k + " = " + t.there + ";");
        body.push_back("    " + ct + " l_" + k + ";");
        body.push_back("    register " + ct + " r_" + k + ";");
        add(Kind::Global, &t, "g_" + k, "g_" + k);
        add(Kind::FileStatic, &t, "a.c:s_" + k, "s_" + k);
        add(Kind::OtherFileStatic, &t, "b.c:s_" + k, "s_" + k);
        add(Kind::StaticLocal, &t, "sl_" + k, "sl_" + k);
        add(Kind::Local, &t, "l_" + k, "l_" + k);
        add(Kind::Register, &t, "r_" + k, "r_" + k);
        add(Kind::Member, &t, "g_rec.m_" + k, "m_" + k);
        add(Kind::Element, &t, "e_" + k + "[1]", "e_" + k);
        add(Kind::Pointer, &t, "*q_" + k, "q_" + k);
        // floating and integer parameters in registers while they last,
        // every type again on the stack behind them
        if (regs < 4 && (t.floating || k == "i" || k == "c")) {
            params += ct + " p_" + k + ", ";
            args += std::string(t.other) + ", ";
            add(Kind::RegParam, &t, "p_" + k, "p_" + k);
            ++regs;
        }
    }
    recinit += "-3, 5};";
    a.push_back(recinit);
    a.push_back("char buf[8] = \"hello\";");
    a.push_back("char *g_str = buf;");
    add(Kind::BitField, nullptr, "g_rec.bits", "bits");
    add(Kind::String, nullptr, "g_str", "g_str");
    for (int n = 0; n < 8; ++n) params += "int fill" + std::to_string(n) + ", ", args += "0, ";
    for (const TypeAxis& t : kTypes) {
        params += std::string(t.ctype) + " k_" + t.key + ", ";
        args += std::string(t.other) + ", ";
        add(Kind::StackParam, &t, std::string("k_") + t.key, std::string("k_") + t.key);
    }
    params.resize(params.size() - 2);
    args.resize(args.size() - 2);
    // every variable of probe set before the stop, each read again after
    for (const TypeAxis& t : kTypes) {
        const std::string k = t.key;
        body.push_back("    l_" + k + " = " + t.there + ";");
        body.push_back("    r_" + k + " = " + t.there + ";");
    }
    b.push_back("static int twin(int x)");
    b.push_back("{");
    b.push_back("    return x * 3;");
    b.push_back("}");
    b.push_back("int twice(int v);");
    b.push_back("int bside(void)");
    b.push_back("{");
    b.push_back("    int sink = 0;");
    for (const TypeAxis& t : kTypes) b.push_back(std::string("    sink = sink + (s_") + t.key + " != 0);");
    b.push_back("    sink = sink + twin(sink) + twice(sink);   /* functions */");
    b.push_back("    return sink;");
    b.push_back("}");
    a.push_back("int bside(void);");
    a.push_back("static int twin(int x);");
    a.push_back("int twice(int v);");
    a.push_back("int probe(" + params + ")");
    a.push_back("{");
    a.push_back("    int sink = 0;");
    for (const std::string& line : body) a.push_back(line);
    a.push_back("    sink = sink + 1;   /* stop */");
    p.stopline = int(a.size());
    for (const Place& v : p.places) {
        if (v.kind == Kind::OtherFileStatic) continue;
        const std::string word = v.kind == Kind::Pointer ? v.path : v.path.substr(v.path.find(':') + 1);
        a.push_back("    sink = sink + (" + word + " != 0);");
    }
    a.push_back("    sink = sink + twin(sink) + twice(sink);   /* functions */");
    a.push_back("    return sink;");
    a.push_back("}");
    a.push_back("int main(void)");
    a.push_back("{");
    a.push_back("    return probe(" + args + ") + bside();");
    a.push_back("}");
    a.push_back("static int twin(int x)");
    a.push_back("{");
    a.push_back("    return x + 1;");
    a.push_back("}");
    a.push_back("int twice(int v)");
    a.push_back("{");
    a.push_back("    return v + v;");
    a.push_back("}");
    // where each place's word shows (its first line after the stop, b.c's
    // statics in bside)
    auto find = [](const std::vector<std::string>& lines, int from, const std::string& text) {
        for (size_t i = size_t(from); i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return int(i) + 1;
        return 0;
    };
    // the functions the code event editor takes: one of each file
    p.places.push_back({Kind::Function, nullptr, "probe", "a.c", 0, "probe"});
    p.places.push_back({Kind::Function, nullptr, "bside", "b.c", 0, "bside"});
    for (Place& v : p.places) {
        if (v.kind == Kind::Function) continue;
        const bool inb = v.kind == Kind::OtherFileStatic;
        v.file = inb ? "b.c" : "a.c";
        const std::string word = v.kind == Kind::Pointer ? v.path : v.path.substr(v.path.find(':') + 1);
        v.line = inb ? find(b, 0, "(" + word + " != 0)") : find(a, p.stopline, "(" + word + " != 0)");
    }
    for (const std::string& line : a) p.a += line + "\n";
    for (const std::string& line : b) p.b += line + "\n";
    return p;
}

}  // namespace vekdialogs
