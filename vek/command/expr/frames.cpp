// Frame navigation and variable lookup: which variable a name (or a
// "file:name" or "function():name" location) means, and in which call frame
// it lives; moving core 0's current frame along the call chain; copying a
// braced command body.
//
// The one idea: a name is looked for where C would see it from the current
// frame (its function, then file scope), and a function-scoped name in the
// innermost frame of that function, so an outer call's locals are reached
// while an inner call runs.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "vek/command/expr/internal.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/support/output.h"
#include "vek/core/support/symbols.h"

namespace vek {

using namespace exprimpl;

namespace {

constexpr int kAmbiguous = 100;  // message "ambiguous variable name"

struct LookupState {
    int error = 0;          // 52 after an unknown file or function, 100 an ambiguous name
    bool framevars = true;  // the include-frame-variables flag
};
LookupState g_look;

FrameAccess& fa() { return exprenv().frames; }
int depth(int core) { return fa().depth && fa().at ? fa().depth(core) : 0; }
int current(int core) { return fa().current ? fa().current(core) : -1; }
void select(int core, int index) {
    if (fa().select) fa().select(core, index);
}
bool secondcore() { return exprenv().splitmask && (*exprenv().splitmask & 0x40); }
int cores() { return secondcore() ? 2 : 1; }

const VarRecord* scopevar(const FileRecord& file, std::string_view name) {
    const FunctionRecord* scope = filescope(file);
    return scope ? onvarlist(scope, name, true) : nullptr;
}

// A name that more than one variable in scope has, which the records
// cannot tell apart.
const VarRecord* ambiguous() {
    g_look.error = kAmbiguous;
    return nullptr;
}

const VarRecord* fixedvar(const FunctionRecord* f, std::string_view name) {
    if (f)
        for (const VarRecord& v : f->vars)
            if ((v.sclass == sc::Fix || v.sclass == sc::FixExt) && v.name == name) return &v;
    return nullptr;
}

}  // namespace

namespace {

// The entries of the function that a name is searched among, in the order
// of the search: arguments, then the rest up to a nameless entry (typedefs
// passed over; labels form the static part, seen only with the frame's
// variables).
template <class F>
void eachsearched(const FunctionRecord& func, bool framevars, F f) {
    const std::vector<VarRecord>& vars = func.vars;
    size_t i = 0;
    for (; i < vars.size() && (sc::isargument(vars[i].sclass) || vars[i].sclass == sc::IntrArg); ++i) f(vars[i]);
    for (; i < vars.size() && !vars[i].name.empty(); ++i) {
        const VarRecord& v = vars[i];
        if (v.sclass == sc::TType || (!framevars && v.sclass == sc::TLabel)) continue;
        f(v);
    }
}

// Every variable of that name in the function, in the order of the search.
std::vector<const VarRecord*> namedvars(const FunctionRecord& func, std::string_view name, bool framevars) {
    std::vector<const VarRecord*> out;
    eachsearched(func, framevars, [&](const VarRecord& v) {
        if (v.name == name) out.push_back(&v);
    });
    return out;
}

}  // namespace

const VarRecord* onvarlist(const FunctionRecord* func, std::string_view name, bool framevars) {
    if (!func) {
        puterror({"NULL blk to onvarlist!\n"});
        return nullptr;
    }
    const std::vector<const VarRecord*> all = namedvars(*func, name, framevars);
    return all.empty() ? nullptr : all.front();
}

namespace {

// The place of a stop as the block marks give theirs (line × 65536 +
// column), false when the record tells none: a function's start and
// exit lie outside every block.
bool stopplace(const FunctionRecord& func, const LineRecord* at, uint32_t& place) {
    if (!at || (func.file && at->file != func.file->name)) return false;
    switch (at->kind) {
    case kind::Line:
    case kind::Start: place = uint32_t(at->line) << 16 | at->column; return true;
    case kind::Exit:
    case kind::End: place = 0; return true;
    default: return false;
    }
}

bool holds(const VarRecord& v, uint32_t place) {
    return !v.blockfirst || (v.blockfirst <= place && place <= v.blocklast);
}

}  // namespace

bool inblock(const VarRecord& var, const LineRecord* at) {
    uint32_t place = 0;
    return !var.blockfirst || !var.owner || !stopplace(*var.owner, at, place) || holds(var, place);
}

namespace {

// Of the variables of one name (in the order of the search), the one C
// sees at the place of a stop (known: the stop's place is told).
ScopedVar innermost(const std::vector<const VarRecord*>& all, bool known, uint32_t place) {
    ScopedVar r;
    const bool marked = std::any_of(all.begin(), all.end(), [](const VarRecord* v) { return v->blockfirst != 0; });
    if (!marked || !known) {
        if (all.size() == 1) r.var = all[0];
        r.ambiguous = all.size() > 1;
        return r;
    }
    // Blocks nest: of two that hold the place, the inner one starts later.
    for (const VarRecord* v : all)
        if (holds(*v, place) && (!r.var || v->blockfirst > r.var->blockfirst)) r.var = v;
    if (!r.var) {
        r.outside = all.size() == 1 ? all[0] : nullptr;
        r.hidden = all.size() > 1;
    }
    return r;
}

}  // namespace

ScopedVar scopedvar(const FunctionRecord* func, std::string_view name, bool framevars, const LineRecord* at) {
    if (!func) return {};
    uint32_t place = 0;
    const bool known = stopplace(*func, at, place);
    return innermost(namedvars(*func, name, framevars), known, place);
}

std::vector<const VarRecord*> framelocals(const FunctionRecord* func, bool setup, const LineRecord* at) {
    std::vector<const VarRecord*> out;
    if (!func) return out;
    const std::vector<VarRecord>& vars = func->vars;
    size_t end = vars.size();
    if (!setup && func->firstlocal >= 0) end = std::min(end, size_t(func->firstlocal));
    if (!setup && func->firstlocal < 0) {
        // no locals: the arguments are the whole list but labels
        end = 0;
        while (end < vars.size() && (sc::isargument(vars[end].sclass) || vars[end].sclass == sc::IntrArg)) ++end;
    }
    // Each name's variables as the lookup searches them; of each, the ones
    // the lookup can give: the one in scope, or every one where the records
    // cannot tell.
    std::map<std::string_view, std::vector<const VarRecord*>> names;
    eachsearched(*func, setup, [&](const VarRecord& v) { names[v.name].push_back(&v); });
    uint32_t place = 0;
    const bool known = stopplace(*func, at, place);
    std::set<const VarRecord*> unseen;
    for (const auto& [name, all] : names) {
        const ScopedVar sv = innermost(all, known, place);
        for (const VarRecord* v : all)
            if (v != sv.var && !sv.ambiguous) unseen.insert(v);
    }
    for (size_t i = 0; i < end; ++i)
        if (vars[i].sclass != sc::TType && !unseen.count(&vars[i])) out.push_back(&vars[i]);
    return out;
}

namespace {

// The function of core 0's current frame, or null. A frame's view holds
// it read-only; it is a record of the debug information all the same.
FunctionRecord* currentfunc() {
    const int cur = current(0);
    return cur >= 0 && cur < depth(0) ? const_cast<FunctionRecord*>(fa().at(0, cur).func) : nullptr;
}

// The function a location's function part names, without a report.
FunctionRecord* namedfunc(const LocationSpec& loc) {
    if (!loc.function) return nullptr;
    if (!*loc.function) return currentfunc();
    return scopedfunc(loc.function, loc.file);
}

// The file of a core's current frame, or null.
const FileRecord* framefile(int core) {
    const int cur = current(core);
    const FunctionRecord* f = cur >= 0 && cur < depth(core) ? fa().at(core, cur).func : nullptr;
    return f ? f->file : nullptr;
}

// A name that the program's other files see: a function whose code label
// is public ("_name"), a variable that the global symbol of its name
// places (a file's static has a label private to its file).
bool external(const FunctionRecord& f) { return f.start && !f.start->func.empty() && f.start->func[0] == '_'; }
bool external(const VarRecord& v) {
    const ProgramSymbol* sym = rensym("_" + v.name);
    return sym && sym->value == v.value;
}

FunctionRecord* filefunc(const FileRecord& file, std::string_view name) {
    for (auto& fn : file.funcs)
        if (fn->name == name && fn->name != ".") return fn.get();
    return nullptr;
}

// A file-scope variable or enumeration constant of the file.
const VarRecord* filevar(const FileRecord& file, std::string_view name) {
    if (const VarRecord* v = scopevar(file, name)) return v;
    for (const VarRecord& c : file.enumconsts)
        if (c.name == name) return &c;
    return nullptr;
}

// The file of main(): where no frame is, names are seen from there.
const FileRecord* mainfile(const DebugInfo& di) {
    const FileRecord* first = nullptr;
    for (auto& file : di.files)
        if (const FunctionRecord* f = filefunc(*file, "main")) {
            if (external(*f)) return file.get();
            if (!first) first = file.get();
        }
    return first;
}

// The file whose scope names are seen from on a core: its current
// frame's, else main's.
const FileRecord* herefile(const DebugInfo& di, int core) {
    const FileRecord* f = framefile(core);
    return f ? f : mainfile(di);
}

// A name at file scope as C sees it from the file `here` (null: from
// none): here's own variable, enumeration constant or function of that
// name, else one that the other files see, else a static (or a constant)
// of another file (the first in file order). Functions take part only
// when func is given; a function found goes there.
const VarRecord* filescopename(const DebugInfo& di, const FileRecord* here, std::string_view name,
                               FunctionRecord** func) {
    if (here) {
        if (const VarRecord* v = filevar(*here, name)) return v;
        if (FunctionRecord* f = func ? filefunc(*here, name) : nullptr) return *func = f, nullptr;
    }
    for (bool any : {false, true})
        for (auto& file : di.files) {
            if (file.get() == here) continue;
            if (const VarRecord* v = any ? filevar(*file, name) : scopevar(*file, name); v && (any || external(*v)))
                return v;
            if (FunctionRecord* f = func ? filefunc(*file, name) : nullptr; f && (any || external(*f)))
                return *func = f, nullptr;
        }
    return nullptr;
}

}  // namespace

const VarRecord* globalname(std::string_view name) {
    const DebugInfo* di = exprenv().debug;
    return di ? filescopename(*di, mainfile(*di), name, nullptr) : nullptr;
}

FunctionRecord* scopedfunc(std::string_view name, const char* file) {
    const DebugInfo* di = exprenv().debug;
    if (!di) return nullptr;
    if (file) return findfunc(*di, name, file);
    if (!name.empty() && name[0] == '.') return nullptr;
    FunctionRecord* f = nullptr;
    filescopename(*di, herefile(*di, 0), name, &f);
    return f;
}

uint8_t plaincharcode() {
    const DebugInfo* di = exprenv().debug;
    const FileRecord* here = di ? herefile(*di, 0) : nullptr;
    return here && here->unsignedchar ? tc::UChar : tc::Char;
}

FunctionRecord* locfunction(const LocationSpec& loc) {
    if (!loc.function) return nullptr;
    FunctionRecord* f = namedfunc(loc);
    if (!f) {
        if (*loc.function)
            puterror({loc.function, "(): ", msgtext(76), "\n"});
        else
            puterror({"(): ", msgtext(46), "\n"});
    }
    return f;
}

bool frameisloc(const FunctionRecord* func, uint32_t line, const LocationSpec& loc) {
    g_look.framevars = true;
    if (!func) return false;
    if (loc.file && (!func->file || func->file->name != loc.file)) return false;
    if (loc.function && (*loc.function ? func->name != loc.function : func != currentfunc())) return false;
    if (loc.symbol && !onvarlist(func, loc.symbol, true)) return false;
    if (loc.line && loc.line != line) return false;
    return true;
}

const VarRecord* findstaticvar(const LocationSpec& loc) {
    const DebugInfo* di = exprenv().debug;
    if (!di || !loc.symbol) return nullptr;
    if (loc.file)
        for (auto& f : di->files)
            if (f->name == loc.file)
                if (const VarRecord* v = fixedvar(filescope(*f), loc.symbol)) return v;
    if (loc.function)
        if (const VarRecord* v = fixedvar(namedfunc(loc), loc.symbol)) return v;
    return nullptr;
}

const VarRecord* findvar(const LocationSpec& loc, FrameRefIx& frame, FunctionRecord** func) {
    frame = {};
    g_look.error = 0;
    g_look.framevars = true;
    if (const VarRecord* v = findstaticvar(loc)) return v;
    if (!loc.function) return findlocvar(loc, frame, func);
    const FunctionRecord* f = locfunction(loc);
    if (!f) {
        g_look.error = 52;
        return nullptr;
    }
    if (!loc.symbol) return nullptr;
    const VarRecord* var = onvarlist(f, loc.symbol, true);
    // "()" names the current frame's function: from the current frame out
    const bool fromcurrent = !*loc.function;
    for (int core = 0; core < cores(); ++core)
        for (int i = fromcurrent && core == 0 ? std::max(current(0), 0) : 0, n = depth(core); i < n; ++i) {
            FrameView fv = fa().at(core, i);
            if (fv.func != f) continue;
            const ScopedVar sv = scopedvar(f, loc.symbol, fv.setup, fv.line);
            if (const VarRecord* v = sv.var ? sv.var : sv.outside) {
                g_look.framevars = fv.setup;
                frame = {core, i};
                return v;
            }
            if (sv.ambiguous || sv.hidden) return ambiguous();
        }
    return var;
}

const VarRecord* findlocvar(const LocationSpec& loc, FrameRefIx& frame, FunctionRecord** func) {
    frame = {};
    if (func) *func = nullptr;
    g_look.error = 0;
    g_look.framevars = true;
    const DebugInfo* di = exprenv().debug;
    if (!loc.symbol || !di) return nullptr;
    if (loc.file) {
        const FileRecord* file = findfile(*di, loc.file);
        if (!file) {
            puterror({loc.file, ": ", msgtext(75), "\n"});
            g_look.error = 52;
            return nullptr;
        }
        return filevar(*file, loc.symbol);
    }
    if (loc.function) {
        const FunctionRecord* f = locfunction(loc);
        if (!f) {
            g_look.error = 52;
            return nullptr;
        }
        return onvarlist(f, loc.symbol, true);
    }
    // A variable of a block that does not hold the stop is not seen there
    // (C sees the file's one of its name, or none).
    for (int core = 0; core < cores(); ++core) {
        // The current frame's function with that frame's own set-up flag:
        // an outer frame chosen by 'move' has long set up its frame.
        int cur = current(core);
        if (cur >= 0 && cur < depth(core)) {
            FrameView fv = fa().at(core, cur);
            if (fv.func) {
                const ScopedVar sv = scopedvar(fv.func, loc.symbol, fv.setup, fv.line);
                if (sv.var) {
                    g_look.framevars = fv.setup;
                    frame = {core, cur};
                    return sv.var;
                }
                if (sv.ambiguous) return ambiguous();
            }
        }
        g_look.framevars = true;
        // File scope as C sees it from the frame's file: its own statics
        // (and functions) before those of other files.
        if (const VarRecord* v = filescopename(*di, herefile(*di, core), loc.symbol, func)) return v;
        if (func && *func) return nullptr;
    }
    return nullptr;
}

int lookuperror() { return g_look.error; }
bool framevarsflag() { return g_look.framevars; }

VarPlace frameplace(const VarRecord& var, FrameRefIx frame) {
    FrameView fv;
    FrameRef ref;
    size_t n = 0;
    if (frame.found() && frame.index < depth(frame.core)) {
        fv = fa().at(frame.core, frame.index);
        ref = {fv.func, fv.base, fv.setup, &fv.saved};
        n = 1;
    }
    return varplace(var, n && onvarlist(ref.func, var.name) ? &ref : nullptr);
}

void placevar(ExprValue& v, const VarRecord& var, FrameRefIx frame) {
    v.var = &var;
    v.frame = frame.found() && frame.core == 0 ? frame.index : -1;
    switch (var.sclass) {
    case sc::TLabel:
    case sc::TGLabel:
        v.address = var.value;
        v.kind = var.sclass;
        v.type = tc::ULong;
        return;
    case sc::EnumMem:
        v.address = var.value;
        v.kind = var.sclass;
        return;
    case sc::Reg:
        if (!frame.found()) {
            v.address = var.value;
            v.kind = var.sclass;
            return;
        }
        break;
    default: break;
    }
    const VarPlace p = frameplace(var, frame);
    v.address = p.where;
    v.asdouble = p.asdouble;
    v.low = p.low;
    if (p.saved)
        v.kind = term::Saved;
    else if (p.inreg)
        v.kind = var.sclass == sc::RegArg ? uint8_t(sc::Reg) : var.sclass;
    else
        v.kind = inregister(var.sclass) ? uint8_t(term::Mem) : var.sclass;
}

void moveframe(char letter, const LocationSpec* loc) {
    int n = depth(0), cur = current(0);
    bool matching = loc && loc->given;
    auto matches = [&](int i) {
        FrameView fv = fa().at(0, i);
        return frameisloc(fv.func, fv.curline, *loc);
    };
    switch (letter) {
    case 'b':
        if (n > 0) select(0, 0);
        return;
    case 't':
        if (n > 0) select(0, n - 1);
        return;
    case 'u':
        if (cur < 0 || cur + 1 >= n) return;
        if (matching)
            for (int i = cur + 1; i < n; ++i)
                if (matches(i)) {
                    select(0, i);
                    return;
                }
        select(0, cur + 1);
        return;
    case 'd':
        if (cur <= 0) return;
        --cur;
        while (matching && cur > 0 && !matches(cur)) --cur;
        select(0, cur);
        return;
    default: puterror({"usage: i[udtb] (Up Down Top Bottom)\n"}); return;
    }
}

void listcallers() {
    int saved = current(0);
    if (saved < 0) return;
    for (int i = saved + 1; i < depth(0); ++i) {
        select(0, i);
        if (exprenv().hooks.listframesrc) exprenv().hooks.listframesrc();
    }
    select(0, saved);
}

bool readbracebody(const char*& cursor, std::string& body) {
    const char* p = cursor ? skipblanks(cursor) : nullptr;
    if (!p || !*p) return false;
    if (*p != '{') {
        const char* end = p + std::strcspn(p, ";");
        body.assign(p, size_t(end - p));
        cursor = end;
        return true;
    }
    // a brace in a quoted text ("t=%d}\n" of mess, or '}') is the text's
    const char* close = closingbrace(p);
    body.assign(p + 1, size_t(close - p - 1));
    if (!*close) {
        puterror({"'}' missing, assumed at end of line\n"});
        cursor = close;
        return true;
    }
    cursor = skipblanks(close + 1);
    return true;
}

}  // namespace vek
