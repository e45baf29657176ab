// Project trees (see projtree.h).
#include "vek/views/varmodel/projtree.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "vek/core/exec/hooks.h"

namespace vek {

namespace {

// Compares case-insensitively, and breaks ties by byte order so "Abc" sorts before "abc"; distinct
// strings never compare equal.
bool sortsbefore(const std::string& a, const std::string& b) {
    int c = strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

// upper_bound puts a node after any of equal text, so equal names keep their insertion order. The
// returned pointer stays owned by list.
ProjNode* insertsorted(std::vector<std::unique_ptr<ProjNode>>& list, std::unique_ptr<ProjNode> n, ProjNode* parent) {
    n->parent = parent;
    auto at = std::upper_bound(list.begin(), list.end(), n->text,
                               [](const std::string& t, const std::unique_ptr<ProjNode>& x) { return sortsbefore(t, x->text); });
    return (*list.insert(at, std::move(n))).get();
}

std::unique_ptr<ProjNode> node(ProjNode::Kind k, std::string text) {
    auto n = std::make_unique<ProjNode>();
    n->kind = k;
    n->text = std::move(text);
    return n;
}

// Names that are empty or begin with '.' are kept out of every tree.
bool shown(const FunctionRecord& f) { return !f.name.empty() && f.name[0] != '.'; }

std::string functext(const FunctionRecord& f) { return f.name + "(" + f.argtext + ")"; }

// The image flag is set for a base code of 72 or 73 with no steps, or for any array step anywhere
// in the chain, so a pointer to an array counts. Only step-free aggregates get member nodes, and
// these carry no file of their own.
void addvar(std::vector<std::unique_ptr<ProjNode>>& list, ProjNode* parent, const VarRecord& v, const FileRecord* file) {
    auto n = node(ProjNode::Var, projvartext(v));
    n->var = &v;
    n->file = file;
    bool agg = (v.type >> 30) == 0 && (uint8_t(v.type) == 72 || uint8_t(v.type) == 73);
    uint32_t t = v.type;
    bool arr = false;
    while (t >> 30) {
        if ((t >> 30) == 3) arr = true;
        // Drops the top two-bit step and moves the rest up while keeping the low byte. Zeros fill
        // in from below, so the 24 step bits end the loop after at most 12 turns.
        t = ((t & 0xFFFFFF00u) << 2) | (t & 0xFFu);
    }
    n->aggregateimage = agg || arr;
    ProjNode* me = insertsorted(list, std::move(n), parent);
    if (agg && v.desc.agg)
        for (const auto& m : v.desc.agg->members) {
            if (m.name.empty()) break;
            addvar(me->children, me, m, nullptr);
        }
}

// A file's last function record is taken as its file scope: its variables are the file-scope ones,
// and it is kept out of the function lists.
const FunctionRecord* scopeof(const FileRecord& f) { return f.funcs.empty() ? nullptr : f.funcs.back().get(); }

// Each book is made only when its first entry comes, so a file without functions or variables has
// no such book. Type and label storage classes are not listed as variables.
void addfile(std::vector<std::unique_ptr<ProjNode>>& list, ProjNode* parent, const FileRecord& f) {
    auto n = node(ProjNode::File, f.name);
    n->file = &f;
    ProjNode* me = insertsorted(list, std::move(n), parent);
    const FunctionRecord* scope = scopeof(f);
    ProjNode* book = nullptr;
    for (const auto& fn : f.funcs) {
        if (fn.get() == scope || !shown(*fn)) continue;
        if (!book) book = insertsorted(me->children, node(ProjNode::FuncBook, "Functions"), me);
        auto c = node(ProjNode::Func, functext(*fn));
        c->func = fn.get();
        c->file = &f;
        insertsorted(book->children, std::move(c), book);
    }
    if (!scope) return;
    ProjNode* vbook = nullptr;
    for (const auto& v : scope->vars) {
        if (v.sclass == sc::TType || v.sclass == sc::TLabel || v.sclass == sc::TGLabel) continue;
        if (!vbook) vbook = insertsorted(me->children, node(ProjNode::VarBook, "Variables"), me);
        addvar(vbook->children, vbook, v, &f);
    }
}

void addfuncs(std::vector<std::unique_ptr<ProjNode>>& list, ProjNode* parent, const FileRecord& f) {
    const FunctionRecord* scope = scopeof(f);
    for (const auto& fn : f.funcs) {
        if (fn.get() == scope || !shown(*fn)) continue;
        auto c = node(ProjNode::Func, functext(*fn));
        c->func = fn.get();
        c->file = &f;
        insertsorted(list, std::move(c), parent);
    }
}

}  // namespace

// The cursor advances on every step, pointer ones too, so desc.steps is read with one entry per
// step; a missing entry prints as 0. For example, an array of 3 arrays of 4 named "m" gives
// "m[3][4]".
std::string projvartext(const VarRecord& v) {
    std::string t = v.name;
    uint32_t type = v.type;
    size_t cursor = 0;
    while (type >> 30) {
        if ((type >> 30) == 3) {
            uint32_t n = cursor < v.desc.steps.size() ? v.desc.steps[cursor] : 0;
            t += "[" + std::to_string(n) + "]";
        }
        ++cursor;
        type = ((type & 0xFFFFFF00u) << 2) | (type & 0xFFu);
    }
    return t;
}

// Uses the variables' names, not node texts, so array suffixes stay out: member "y" of "s" gives
// "s.y".
std::string qualifiedname(const ProjNode& n) {
    std::string q = n.var ? n.var->name : n.text;
    for (const ProjNode* p = n.parent; p && p->kind == ProjNode::Var; p = p->parent) q = p->var->name + "." + q;
    return q;
}

namespace {
// The file-scope variable an item is (or is a member of).
const ProjNode& topvar(const ProjNode& n) {
    const ProjNode* top = &n;
    while (top->parent && top->parent->kind == ProjNode::Var) top = top->parent;
    return *top;
}
// Members carry no file, so the file comes from the top variable.
std::string fileof(const ProjNode& n) {
    const ProjNode& top = topvar(n);
    return top.file ? top.file->name + ":" : "";
}
}  // namespace

std::string projexpr(const ProjNode& n) {
    // a variable listed under its file names the file: a static of one
    // name may live in several files
    const ProjNode& top = topvar(n);
    const bool infile = top.parent && top.parent->kind == ProjNode::VarBook;
    // For example "main.c:s.x" under a file's Variables book, and "s.x" in the Variables tree,
    // whose top nodes have no parent.
    return (infile ? fileof(n) : std::string()) + qualifiedname(n);
}

ProjTrees buildprojtrees(const DebugInfo& di) {
    ProjTrees t;
    if (di.files.empty()) return t;
    // When bit 0x08 of the split mask is set, each tree gets one folder per core, named with its
    // core tag.
    bool split = (di.splitmask & 0x08) != 0;
    ProjNode* filefolder[2] = {};
    ProjNode* funcfolder[2] = {};
    if (split)
        for (int core = 0; core < 2; ++core) {
            filefolder[core] = insertsorted(t.files, node(ProjNode::FileFolder, std::string(coretag(core)) + " Source Files"), nullptr);
            funcfolder[core] = insertsorted(t.funcs, node(ProjNode::FuncFolder, std::string(coretag(core)) + " Functions"), nullptr);
        }
    for (const auto& f : di.files) {
        if (!f) continue;
        int core = f->core ? 1 : 0;
        // a file's later records (a header included by several files) are
        // left out of the file and variable lists, not of the functions
        const bool listed = !(f->flags & fileflag::Duplicate);
        if (split) {
            if (listed) addfile(filefolder[core]->children, filefolder[core], *f);
            addfuncs(funcfolder[core]->children, funcfolder[core], *f);
        } else {
            if (listed) addfile(t.files, nullptr, *f);
            addfuncs(t.funcs, nullptr, *f);
        }
        if (!listed) continue;
        // The Variables tree takes only FixExt variables and is not split by core.
        if (const FunctionRecord* scope = scopeof(*f))
            for (const auto& v : scope->vars)
                if (v.sclass == sc::FixExt) addvar(t.vars, nullptr, v, f.get());
    }
    return t;
}

// Update is judged only for variable nodes. A pointer step enables it and any other outer step
// disables it; base codes 72, 73 and 40 to 42 disable it too. Every other command is enabled.
bool projenabled(int id, const ProjNode& n, bool xref) {
    if (id == projcmd::FuncXref || id == projcmd::VarXref) return xref;
    if (id == projcmd::Update && n.var) {
        const VarRecord& v = *n.var;
        if (v.type >> 30) return (v.type >> 30) == 1;   // pointers update, arrays do not
        uint8_t c = uint8_t(v.type);
        return !(c == 72 || c == 73 || c == 40 || c == 41 || c == 42);
    }
    return true;
}

// Xref uses the bare name, and Evaluate and Monitor use projexpr. The break commands prefix the
// file whenever the top variable has one, so they do so in the Variables tree too.
std::string projcommand(int id, const ProjNode& n) {
    using namespace projcmd;
    if (n.func) {
        const FunctionRecord& f = *n.func;
        switch (id) {
        case FuncXref: return "xref " + f.name + "()";
        case BreakEntry: return "break /e " + f.name + "()";
        // For example "go main():12", with the function's first line.
        case GotoEntry: return "go " + f.name + "():" + std::to_string(f.firstline);
        default: return "";
        }
    }
    if (!n.var) return "";
    std::string q = qualifiedname(n);
    std::string file = fileof(n);
    switch (id) {
    case VarXref: return "xref " + n.var->name;
    case Evaluate: return "eval " + projexpr(n);
    case Monitor: return "monit " + projexpr(n);
    case AccessBreak: return "dbreak /t:a " + file + q;
    case ReadBreak: return "dbreak /t:r " + file + q;
    case WriteBreak: return "dbreak /t:w " + file + q;
    default: return "";
    }
}

// A function's return text loses its trailing spaces, and a function without a start shows 0x0.
// "(in file)" is added only for variable nodes that have a file and a parent that is not a
// variable, which means those listed under a file's book.
std::string projinfo(const ProjNode& n) {
    char buf[64];
    if (n.func) {
        const FunctionRecord& f = *n.func;
        uint32_t at = f.start ? f.start->address : 0;
        std::snprintf(buf, sizeof buf, "0x%x", at);
        std::string ret = f.rettext;
        while (!ret.empty() && ret.back() == ' ') ret.pop_back();
        return ret + " " + f.name + "(" + f.argtext + ") at " + buf + " in (" + (f.file ? f.file->name : "") + ")";
    }
    if (!n.var) return "";
    std::snprintf(buf, sizeof buf, "at 0x%x ", n.var->value);
    std::string t = buf + vardecl(*n.var);
    if (n.file && n.parent && n.parent->kind != ProjNode::Var) t += " (in " + n.file->name + ")";
    return t;
}

}  // namespace vek
