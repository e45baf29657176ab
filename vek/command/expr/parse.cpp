// The expression evaluator: scanner, precedence parser and the primary
// terms (constants, casts, sizeof, registers, counters, dot variables,
// functions, variables, program symbols) with their postfix selectors.
//
// The one idea: once an error is recorded the scanner returns only end
// tokens, so every parse routine can run to its end without checks and
// the first recorded error is the one reported.
#include <cstring>

#include "vek/command/expr/internal.h"
#include "vek/core/session/session.h"
#include "vek/core/support/symbols.h"
#include "vek/core/support/text.h"
#include "vek/core/target/registers.h"

namespace vek {

using namespace exprimpl;

namespace {

ExprEnv g_env;
ExprState g_state;

// Terms may nest this deep (parentheses, prefix operators, casts); deeper
// text is a syntax error rather than a stack overflow.
constexpr int MaxDepth = 200;
// The most elements one "[i#n]" or "[#]" may stand for: what one line may
// print, and what a window may be asked to show.
constexpr uint32_t MaxElements = 65536;

bool isnamechar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' ||
           c == '@' || c == '_';
}
bool isfilechar(char c) { return isnamechar(c) || c == '.' || c == '/' || c == '\\' || c == '-'; }

// Copies n characters into a name part; false (message 52) when too long.
bool putname(char* dest, const char* src, size_t n) {
    if (n >= NameMax) {
        seterror(52);
        dest[0] = 0;
        return false;
    }
    std::memcpy(dest, src, n);
    dest[n] = 0;
    return true;
}

size_t namerun(const char* p) {
    size_t n = 0;
    while (isnamechar(p[n])) ++n;
    return n;
}

// name | function "()" [":" name] | file ":" name. A file part is taken
// only when a ':' and a name follow the characters a file name may hold.
// An empty function part ("():name") is the current frame's function.
void scanname() {
    ExprState& s = st();
    s.hasfile = s.hasfunc = s.hasname = false;
    s.file[0] = s.func[0] = s.name[0] = 0;
    const char* p = s.cursor;
    // An empty file part: ":x" names x.
    if (*p == ':' && namerun(p + 1) > 0) ++p;
    size_t n = namerun(p);
    if (p[n] == '(' && p[n + 1] == ')' && (n > 0 || (p[2] == ':' && namerun(p + 3) > 0))) {
        s.hasfunc = putname(s.func, p, n);
        p += n + 2;
        if (*p == ':') {
            ++p;
            size_t m = namerun(p);
            if (m > 0) s.hasname = putname(s.name, p, m);
            p += m;
        }
        s.cursor = p;
        return;
    }
    size_t f = 0;
    while (isfilechar(p[f])) ++f;
    if (f > 0 && p[f] == ':' && namerun(p + f + 1) > 0) {
        s.hasfile = putname(s.file, p, f);
        p += f + 1;
        n = namerun(p);
    }
    if (n == 0) {
        seterror(52);
        s.cursor = p;
        return;
    }
    s.hasname = putname(s.name, p, n);
    s.cursor = p + n;
}

// ',' ';' '"' '?' '{' '}' and the end of the text end an expression.
bool isterminator(char c) { return c == 0 || std::strchr("\",;?{}", c) != nullptr; }

// Whether the n characters of a floating number at p have digits right
// after any 'e' (with its sign): "1.5e" and "2e -3" are no numbers.
bool wholeexponent(const char* p, int32_t n) {
    const char* e = static_cast<const char*>(std::memchr(p, 'e', size_t(n)));
    if (!e) e = static_cast<const char*>(std::memchr(p, 'E', size_t(n)));
    if (!e) return true;
    if (e[1] == '+' || e[1] == '-') ++e;
    return e[1] >= '0' && e[1] <= '9';
}

int scantoken() {
    ExprState& s = st();
    if (s.error) return TEnd;
    if (s.pushed) {
        int t = s.pushed;
        s.pushed = 0;
        return t;
    }
    while (*s.cursor && static_cast<unsigned char>(*s.cursor) <= ' ') ++s.cursor;
    s.tokstart = s.cursor;
    const char* p = s.cursor;
    char c = *p;
    if (c >= '0' && c <= '9') {
        // A number is read whole or refused: however many digits it has
        // (leading zeros too), and no digit or letter may follow it (one
        // cut short would leave the rest to the text after it).
        const char* q = p;
        while (*q >= '0' && *q <= '9') ++q;
        int32_t n = 0;
        const bool real = *q == '.' || *q == 'e' || *q == 'E';
        if (real) {
            double d = 0;
            n = parsedouble(p, INT32_MAX, &d);
            s.dval = d;
        } else {
            uint32_t v = 0;
            NumberRead read;
            n = parseulong(p, INT32_MAX, &v, 1, read);
            s.ival = v;
            // as the compiled code types it: a constant that int cannot
            // hold is unsigned (0xFFFFFFFF, 3000000000)
            s.ivalunsigned = v > 0x7FFFFFFFu;
            if (read.overflow) {
                s.cursor = p;
                seterror(25);   // value too large
                return TEnd;
            }
            if (!read.digits) n = 0;   // "0x" or "0b" with no digit after it
        }
        if (n <= 0 || isnamechar(p[n]) || p[n] == '.' || (real && !wholeexponent(p, n))) {
            s.cursor = p;
            seterror(13);
            return TEnd;
        }
        s.cursor = p + n;
        return real ? TFloat : TInt;
    }
    auto one = [&](int t) {
        s.cursor = p + 1;
        return t;
    };
    auto two = [&](int t) {
        s.cursor = p + 2;
        return t;
    };
    switch (c) {
    case '(':
        // "():name", a name of the current frame's function
        if (p[1] == ')' && p[2] == ':' && namerun(p + 3) > 0) break;
        return one(TLParen);
    case ')': return one(TRParen);
    case '[': return one(TLBracket);
    case ']': return one(TRBracket);
    case '.': return one(TDot);
    case '#': return one(THash);
    case '%': return one(TMod);
    case '*': return one(TStar);
    case '+': return one(TPlus);
    case '/': return one(TDiv);
    case '^': return one(TXor);
    case '~': return one(TCompl);
    case '-': return p[1] == '>' ? two(TArrow) : one(TMinus);
    case '!': return p[1] == '=' ? two(TNe) : one(TNot);
    case '&': return p[1] == '&' ? two(TAndAnd) : one(TAmp);
    case '|': return p[1] == '|' ? two(TOrOr) : one(TOr);
    case '<': return p[1] == '<' ? two(TShl) : p[1] == '=' ? two(TLe) : one(TLt);
    case '>': return p[1] == '>' ? two(TShr) : p[1] == '=' ? two(TGe) : one(TGt);
    case '=':
        if (p[1] == '=') return two(TEq);
        if (s.assigncontext) return TEnd;
        return one(TAssign);
    case '\'': {
        uint32_t v = 0;
        const char* q = p + 1;
        // (escapes as C writes them, and as the character display shows a
        // character it cannot show as itself)
        while (*q && *q != '\'') {
            const char ch = *q == '\\' ? char(escchar(q)) : *q;
            if (*q) ++q;
            v = v * 256u + uint32_t(int32_t(static_cast<signed char>(ch)));
        }
        if (*q != '\'') {
            s.cursor = q;
            seterror(13);
            return TEnd;
        }
        s.cursor = q + 1;
        s.ival = v;
        s.ivalunsigned = false;   // a character constant is an int
        return TInt;
    }
    default: break;
    }
    if (isterminator(c)) return TEnd;
    scanname();
    return TName;
}

void unscan(int t) {
    ExprState& s = st();
    if (s.pushed) {
        seterror(51);
        return;
    }
    s.pushed = t;
    s.pushedstart = s.tokstart;
}

bool musttoken(int code) {
    int t = scantoken();
    if (t == code) return true;
    unscan(t);
    seterror(13);
    return false;
}

// ---- type names

const char* const typekeywords[] = {"char", "short", "int", "long", "float", "double", "signed",
                                    "unsigned", "const", "volatile", "void", "struct", "union", "enum"};

uint32_t keywordflag(const char* name) {
    for (size_t i = 0; i < sizeof typekeywords / sizeof typekeywords[0]; ++i)
        if (std::strcmp(name, typekeywords[i]) == 0) return 1u << i;
    return 0;
}

// A typedef among the file-scope variables of the source files.
const VarRecord* findtypedef(std::string_view name) {
    if (!exprenv().debug) return nullptr;
    for (auto& f : exprenv().debug->files) {
        if (f->funcs.empty()) continue;
        for (const VarRecord& v : f->funcs.back()->vars)
            if (v.sclass == sc::TType && v.name == name) return &v;
    }
    return nullptr;
}

struct TypeName {
    uint32_t flags = 0;
    int pointers = 0;
    const VarRecord* typed = nullptr;   // the typedef, or tag below
    std::optional<VarRecord> tag;       // a struct, union or enum by its tag
};

// Type words, '*'s and ')': true when they name a type. With no word
// taken the scanner is back where it started; a word that is not a type
// word is pushed back (the parse then goes on there).
bool parsetypename(TypeName& tn) {
    ExprState& s = st();
    const char* start = s.cursor;
    int words = 0;
    for (;;) {
        const char* mark = s.cursor;
        int t = scantoken();
        if (t != TName || s.hasfunc || s.hasfile || !s.hasname) {
            unscan(t);
            break;
        }
        if (tn.flags == 0) {
            if (const VarRecord* td = findtypedef(s.name)) {
                tn.typed = td;
                tn.flags = castflag::Typedef;
                ++words;
                continue;
            }
        }
        uint32_t k = keywordflag(s.name);
        if (k == 0 || (tn.flags & k)) {
            unscan(t);
            break;
        }
        if (k == castflag::Struct || k == castflag::Union || k == castflag::Enum) {
            int u = scantoken();
            if (u == TName && s.hasname && !s.hasfunc && !s.hasfile) tn.tag = findenum(k, s.name);
            if (!tn.tag) {
                // A tag that no type of the program has: said so (the word
                // is not taken, and no name follows that is a variable).
                seterror(101);
                s.pushed = 0;
                s.cursor = mark;
                break;
            }
            tn.typed = &*tn.tag;
        }
        tn.flags |= k;
        ++words;
    }
    if (words == 0) {
        s.pushed = 0;
        s.cursor = start;
        return false;
    }
    for (;;) {
        int t = scantoken();
        if (t != TStar) {
            if (t == TRParen && (tn.flags == castflag::Typedef || typeflagsok(tn.flags)))
                return true;
            unscan(t);
            return false;
        }
        ++tn.pointers;
    }
}

// ---- terms

void parseunary(ExprValue& v);
void parseexpr(ExprValue& v);

int precedence(int op) {
    switch (op) {
    case TStar: case TDiv: case TMod: return 14;
    case TPlus: case TMinus: return 13;
    case TShl: case TShr: return 12;
    case TLt: case TLe: case TGt: case TGe: return 11;
    case TEq: case TNe: return 10;
    case TAmp: return 9;
    case TXor: return 8;
    case TOr: return 7;
    case TAndAnd: return 6;
    case TOrOr: return 5;
    case TAssign: return 1;
    default: return 0;
    }
}

void parsebinary(int minimum, ExprValue& left, int op) {
    while (op && precedence(op) > minimum) {
        ExprValue right;
        parseunary(right);
        if (failed()) return;
        int t = scantoken();
        if (isbinary(t) && precedence(t) > precedence(op))
            parsebinary(precedence(op), right, t);
        else
            unscan(t);
        applybinary(op, left, right);
        t = scantoken();
        if (isbinary(t)) {
            op = t;
        } else {
            unscan(t);
            return;
        }
    }
    if (op) unscan(op);
}

void parseexpr(ExprValue& v) {
    v.count = 0;
    parseunary(v);
    int t = scantoken();
    if (isbinary(t))
        parsebinary(0, v, t);
    else
        unscan(t);
}

void setintvalue(ExprValue& v, uint32_t value) {
    v.type = tc::Int;
    v.kind = term::Value;
    v.desc = nullptr;
    v.owned.reset();
    v.cursor = 0;
    v.setint(value);
}

void regterm(ExprValue& v) {
    ExprState& s = st();
    const char* name = s.name + 1;
    if (unsigned n = regnum(name); n != 0) {
        v.address = n;
        v.type = tc::ULong;
        v.kind = term::Register;
        v.setint(exprenv().regs ? exprenv().regs->getreg(n) : 0);
        v.fromprogram = true;
        return;
    }
    if (std::strcmp(name, "time") == 0 || std::strcmp(name, "xtime") == 0) {
        bool x = name[0] == 'x';
        v.address = x ? 3 : 1;
        v.type = tc::Int;
        v.kind = term::Counter;
        v.setint(countervalue(x ? symtab().xtime : symtab().time));
        v.fromprogram = true;
        return;
    }
    setintvalue(v, 0);
    seterror(54);
}

// Classes whose address does not depend on a frame.
bool frameless(uint8_t cls) {
    return cls == sc::Fix || cls == sc::FixExt || cls == sc::Absolu || cls == sc::EnumMem ||
           cls == sc::TLabel || cls == sc::TGLabel;
}

// A function at address returning ret, as its name evaluates.
void functionvalue(ExprValue& v, uint32_t ret, uint32_t address, uint8_t core) {
    auto d = std::make_shared<TypeDesc>();
    d->steps.assign(size_t(2 + typedepth(ret)), 0);
    v.owned = d;
    v.desc = d.get();
    v.cursor = 0;
    v.type = step::add(step::add(ret, step::Func), step::Ptr);
    v.core = core;
    v.address = address;
    v.setint(v.address);
    v.kind = term::Value;
}

void functionterm(ExprValue& v, const FunctionRecord* f) {
    functionvalue(v, f->rettype ? f->rettype : tc::Int, f->start ? f->start->address : 0, uint8_t(f->core));
}



void nameterm(ExprValue& v) {
    ExprState& s = st();
    const char* name = s.hasname ? s.name : s.func;
    if (s.hasname && name[0] == '$' && !s.hasfile && !s.hasfunc) {
        regterm(v);
        return;
    }
    DebugInfo* di = exprenv().debug;
    // "f()" and "file:f" name a function; a plain name is looked for as C
    // sees it, where a local hides a function of its name
    const bool plain = !s.hasfile && !s.hasfunc;
    if (di && !plain && !(s.hasfunc && s.hasname)) {
        if (FunctionRecord* f = scopedfunc(name, s.hasfile ? s.file : nullptr)) {
            functionterm(v, f);
            return;
        }
    }
    LocationSpec loc;
    loc.given = 1;
    loc.file = s.hasfile ? s.file : nullptr;
    loc.function = s.hasfunc ? s.func : nullptr;
    loc.symbol = s.hasname ? s.name : nullptr;
    FrameRefIx frame;
    const VarRecord* var = nullptr;
    FunctionRecord* func = nullptr;
    if (di) var = s.mode ? findvar(loc, frame, plain ? &func : nullptr) : findlocvar(loc, frame, plain ? &func : nullptr);
    if (func) {
        functionterm(v, func);
        return;
    }
    if (var) {
        fromvar(v, *var);
        v.core = var->core;
        if (s.mode && !frame.found() && !frameless(var->sclass)) {
            // An automatic variable of a function that is not running.
            setintvalue(v, 0);
            seterror(54);
            return;
        }
        placevar(v, *var, frame);
        v.ofcall = v.framed = !frameless(var->sclass);
        if (s.mode) loadvalue(v);
        return;
    }
    if (int e = lookuperror()) {
        setintvalue(v, 0);
        seterror(e);
        return;
    }
    if (!s.hasfile && !s.hasfunc) {
        if (ProgramSymbol* sym = rensym(name)) {
            setintvalue(v, sym->value);
            v.address = sym->value;
            v.kind = term::Symbol;
            return;
        }
        std::string u = std::string("_") + name;
        if (ProgramSymbol* sym = rensym(u)) {
            // a function the program has without debug information (a C
            // library function): its address, as a function's (an int one)
            if (incode(sym->value)) {
                functionvalue(v, tc::Int, sym->value, 0);
                return;
            }
            setintvalue(v, 0);
            v.address = sym->value;
            v.kind = sc::FixExt;
            v.type = tc::ULong;
            if (s.mode) v.setint(getlong(v.address));
            v.fromprogram = true;
            return;
        }
    }
    setintvalue(v, 0);
    seterror(54);
}

// True when the text at p starts with a file part ("fx.c:").
bool hasfilepart(const char* p) {
    size_t f = 0;
    while (isfilechar(p[f])) ++f;
    return f > 0 && p[f] == ':' && namerun(p + f + 1) > 0;
}

void dotvariable(ExprValue& v) {
    ExprState& s = st();
    size_t n = namerun(s.cursor);
    bool digit = n > 0 && s.cursor[0] >= '0' && s.cursor[0] <= '9';
    if (n == 0 || digit || hasfilepart(s.cursor) || s.cursor[n] == ':' ||
        (s.cursor[n] == '(' && s.cursor[n + 1] == ')')) {
        // Not a debugger variable: the text from the '.' on is a location
        // such as "./fx.c:gi".
        s.cursor = s.tokstart;
        scanname();
        if (failed()) {
            setintvalue(v, 0);
            return;
        }
        nameterm(v);
        return;
    }
    if (n >= NameMax) {
        seterror(52);
        setintvalue(v, 0);
        return;
    }
    v.symname.assign(s.cursor, n);
    s.cursor += n;
    ProgramSymbol* sym = dotsymbol(v.symname);
    v.type = tc::ULong;
    v.address = 0;
    v.kind = term::DotVar;
    v.setint(sym->value);
}

void sizeofterm(ExprValue& v) {
    if (!musttoken(TLParen)) {
        setintvalue(v, 0);
        return;
    }
    TypeName tn;
    if (parsetypename(tn)) {
        retype(v, tn.typed, tn.flags == castflag::Typedef ? tn.flags : normtypeflags(tn.flags), tn.pointers);
        return;
    }
    ExprValue inner;
    ++st().sizing;
    parseexpr(inner);
    --st().sizing;
    musttoken(TRParen);
    setintvalue(v, typesizeof(inner));
}

void castterm(ExprValue& v, const TypeName& tn) {
    parseunary(v);
    if (failed()) return;
    uint32_t flags = tn.flags == castflag::Typedef ? tn.flags : normtypeflags(tn.flags);
    if (!castto(flags, v, tn.typed, tn.pointers)) seterror(13);
}

void primary(int t, ExprValue& v) {
    ExprState& s = st();
    switch (t) {
    case TInt:
        setintvalue(v, s.ival);
        if (s.ivalunsigned) v.type = tc::UInt;
        return;
    case TFloat:
        setintvalue(v, 0);
        v.type = tc::Double;
        v.setdbl(s.dval);
        return;
    case TLParen: {
        TypeName tn;
        if (parsetypename(tn)) {
            castterm(v, tn);
            return;
        }
        parseexpr(v);
        musttoken(TRParen);
        return;
    }
    case TDot: dotvariable(v); return;
    case TName:
        if (failed()) {
            setintvalue(v, 0);
            return;
        }
        if (s.hasname && !s.hasfile && !s.hasfunc && std::strcmp(s.name, "sizeof") == 0) {
            sizeofterm(v);
            return;
        }
        nameterm(v);
        return;
    default:
        unscan(t);
        setintvalue(v, 0);
        seterror(13);
        return;
    }
}

// '.' name on a structure or union.
void member(ExprValue& v) {
    ExprState& s = st();
    int t = scantoken();
    if (t != TName || !s.hasname) {
        unscan(t);
        seterror(13);
        return;
    }
    if (v.derived() || (v.base() != tc::Struct && v.base() != tc::Union)) {
        seterror(55);
        return;
    }
    const AggregateDescriptor* agg = descof(v).agg;
    if (agg)
        for (const VarRecord& m : agg->members) {
            if (m.name != s.name) continue;
            uint32_t at = v.address + m.value;
            fromvar(v, m);
            v.address = at;
            v.kind = term::Mem;
            if (s.mode) loadvalue(v);
            return;
        }
    seterror(56);
}

bool indextype(const ExprValue& v) { return !v.derived() && (isintcode(v.base()) || isenumcode(v.base())); }

void subscript(ExprValue& v) {
    ExprState& s = st();
    uint32_t top = step::top(v.type);
    // '[' '#' ']': the whole array.
    const char* p = s.cursor;
    while (*p == ' ' || *p == '\t') ++p;
    if (!s.pushed && *p == '#') {
        const char* q = p + 1;
        while (*q == ' ' || *q == '\t') ++q;
        if (*q == ']') {
            s.cursor = q + 1;
            if (top != step::Arr) {
                seterror(55);
                return;
            }
            uint32_t dim = stepword(v);
            if (dim > MaxElements) {
                seterror(25);
                return;
            }
            dropstep(v);
            v.kind = term::Mem;
            v.count = dim;
            if (s.mode) loadvalue(v);
            return;
        }
    }
    ExprValue index;
    parseexpr(index);
    uint32_t count = 0;
    bool many = false;
    int t = scantoken();
    if (t == THash) {
        ExprValue n;
        parseexpr(n);
        if (!failed() && !indextype(n)) seterror(55);
        // A negative count, or more elements than one line may show.
        if (!failed() && !isunsignedcode(n.base()) && n.i32() < 0) seterror(32);
        if (!failed() && n.u32() > MaxElements) seterror(25);
        count = n.u32();
        many = true;
        t = scantoken();
    }
    if (t != TRBracket) {
        unscan(t);
        seterror(13);
        return;
    }
    if (failed()) return;
    if ((top != step::Ptr && top != step::Arr) || !indextype(index)) {
        seterror(55);
        return;
    }
    // a pointer's value, or an index, that the program holds places it
    v.placedbyprogram = (top == step::Ptr ? v.fromprogram : v.placedbyprogram) || index.fromprogram;
    if (top == step::Ptr) {
        v.address = v.u32();
        v.framed = false;
    }
    dropstep(v);
    v.address += typesizeof(v) * index.u32();
    placedby(v, index);
    v.kind = term::Mem;
    v.asdouble = false;
    v.low = {};
    v.count = many ? count : 0;
    if (s.mode) loadvalue(v);
}

void postfix(ExprValue& v) {
    for (;;) {
        int t = scantoken();
        switch (t) {
        case TDot: member(v); break;
        case TArrow:
            applyunary(TStar, v);
            member(v);
            break;
        case TLBracket: subscript(v); break;
        default: unscan(t); return;
        }
        if (failed()) return;
    }
}

void parseunary(ExprValue& v) {
    ExprState& s = st();
    if (++s.depth > MaxDepth) {
        seterror(13);
        --s.depth;
        return;
    }
    int t = scantoken();
    if (isprefix(t)) {
        parseunary(v);
        if (!failed()) applyunary(t, v);
    } else {
        primary(t, v);
        if (!failed()) postfix(v);
    }
    --s.depth;
}

}  // namespace

namespace exprimpl {
ExprState& st() { return g_state; }
bool incode(uint32_t address) {
    if (const Program* p = exprenv().prog)
        for (const LoadSegment& s : p->segments)
            if (s.name == ".text" && address >= s.address && address <= s.last) return true;
    return false;
}
const TypeDesc& nodesc() {
    static const TypeDesc empty;
    return empty;
}
}  // namespace exprimpl

ExprEnv& exprenv() { return g_env; }

void resetexpr() {
    g_env = ExprEnv{};
    g_state = ExprState{};
}

void bindexpr(Session& s) {
    g_env.debug = &s.prog.debug;
    g_env.prog = &s.prog;
    g_env.regs = &s.target.regs;
    g_env.mem = &s.target.mem;
    g_env.splitmask = &s.target.splitmask;
}

void setradix(int radix) { g_env.radix = radix; }
void setassigncontext(bool on) { g_state.assigncontext = on; }

double ExprValue::dbl() const {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void ExprValue::setdbl(double d) { std::memcpy(&bits, &d, sizeof d); }

bool ExprValue::isfloat() const { return !derived() && isfloatcode(base()); }

ExprValue* xexpr(const char*& cursor, int& error, int mode) {
    ExprState& s = st();
    // The caller's evaluation goes on with its own state, also when a hook
    // called from here unwinds (a command that ends the program).
    struct Restore {
        ExprState& s;
        ExprState saved;
        ~Restore() { s = saved; }
    } restore{s, s};
    s.mode = mode;
    s.pushed = 0;
    s.error = 0;
    s.depth = 0;
    s.sizing = 0;
    while (*cursor && static_cast<unsigned char>(*cursor) <= ' ') ++cursor;
    const char* start = cursor;
    s.cursor = cursor;
    s.tokstart = cursor;
    ExprPtr v(new ExprValue);
    struct Writes {
        size_t mark = writtenmark();
        bool failed = false;
        ~Writes() { endwrites(mark, failed); }
    } writes;
    parseexpr(*v);
    writes.failed = s.error != 0;
    if (s.pushed && !s.error) s.cursor = s.pushedstart;
    const char* end = s.cursor;
    if (*start == ':') ++start;
    while (end > start && (static_cast<unsigned char>(end[-1]) <= ' ' || end[-1] == 0x7F)) --end;
    v->text.assign(start, end > start ? size_t(end - start) : 0);
    v->size = v->kind ? typesizeof(*v) : 0;
    cursor = s.cursor;
    error = s.error;
    return v.release();
}

void xfree(ExprValue* value) { delete value; }

int Expression(int mode, const char* text, int* isfloat, uint32_t* integer, double* real) {
    if (!text) return 13;
    const char* p = text;
    int error = 0;
    ExprPtr v(xexpr(p, error, mode));
    if (!error && mode) {
        bool f = v->isfloat();
        if (isfloat) *isfloat = f;
        if (f && real) *real = v->dbl();
        if (!f && integer) *integer = v->u32();
    }
    while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
    if (*p) return 58;
    return error;
}

}  // namespace vek
