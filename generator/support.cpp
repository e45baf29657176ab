// Small routines that every part of the generator shares: messages and
// panics, number, label and register texts, the unpacking of a double, tree
// queries and operator tables, the narrowing of byte reads, node setup and
// frame temporaries.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unistd.h>

#include "generator/gen.h"
#include "toollib/options.h"
#include "toollib/quit.h"

namespace cg {

// ---- messages ----

void generror(Gen& G, std::string_view msg, std::string_view detail) {
    // The function's name goes in front of the message as "name() ", with a '<' in the first or
    // second place of the name text dropped along with whatever comes before it, so "<@f" shows as
    // "@f() "; an empty name adds nothing.
    std::string fname = G.fn.nametext;
    size_t lt = fname.find('<');
    if (lt == 0 || lt == 1) fname = fname.substr(lt + 1);
    std::string func = fname.empty() ? "" : fname + "() ";
    std::string line = std::to_string(G.rd.line);
    std::string text;
    // With the ge option a message reads "src:line:1: " and the text, a form that tools reading
    // compiler messages can parse; otherwise it is an #error line naming the program, then the
    // source if known, then ":line" and a tab.
    if (G.opt.ge) {
        text = G.rd.srcname + ":" + line + ":1: " + func;
    } else {
        text = "#error " + tl::toolcontext().progname;
        if (!G.rd.srcname.empty()) text += " " + G.rd.srcname;
        text += ":" + line + "\t" + func;
    }
    text.append(msg);
    text.append(detail);
    text += "\n";
    if (G.errfp) {
        std::fwrite(text.data(), 1, text.size(), G.errfp);
        std::fflush(G.errfp);
    } else {
        tl::puterr(text);
    }
    // Setting errors here is what makes closeerrfile keep the error file and report it.
    G.errors = true;
}

// errfp is cleared before anything is closed, so a generror that comes later writes through
// tl::puterr instead of the closed stream.
void closeerrfile(Gen& G, bool announce) {
    if (!G.errfp) return;
    std::FILE* fp = G.errfp;
    G.errfp = nullptr;
    if (fp != G.errfile.fp()) {  // a stream of the caller's own
        std::fclose(fp);
        return;
    }
    // The file is committed when there were errors, or when announce is false; announce only
    // decides whether its name is also reported.
    if (G.errors || !announce) {
        if (!G.errfile.commit()) {
            tl::puterr(std::string("can't write ") + G.opt.errfile + "\n");
            G.errors = true;
        } else if (announce) {
            tl::puterr(std::string("errors reported in ") + G.opt.errfile + "\n");
        }
        return;
    }
    // one without errors goes, and an older one of its name
    G.errfile.discard();
    platform::removeregularfile(G.errfile.target());
}

// w.fd and w.file are dropped before the commit or discard, so the writer can no longer reach the
// file once it is closed or removed.
void closeoutput(Gen& G, bool keep) {
    Writer& w = G.w;
    if (!G.outfile.isopen()) return;
    w.fd = -1;
    w.file = nullptr;
    // A failed writer or keep false throws the text away; a failed commit sets failed and goes
    // through generror, which also marks the run as having errors.
    if (w.failed || !keep) {
        G.outfile.discard();
    } else if (!G.outfile.commit()) {
        w.failed = true;
        generror(G, "can't write ", G.opt.output);
    }
}

// generror comes first, so the message is recorded even if writing the text then fails;
// closeoutput(false) discards the text, closeerrfile(true) reports the error file, and the process
// ends with status 1.
void genpanic(Gen& G, std::string_view msg) {
    generror(G, "PANIC! ", msg);
    // the panic also stands in the text, where the failed code would be
    Writer& w = G.w;
    // Every writer mode is cleared, so the panic words go out as plain text and not as part of
    // whatever construct was open.
    w.verbatim = w.percent = w.regpending = w.skipkind = w.raw = false;
    if (w.dstring) putasm(G, ";");
    putasm(G, " /PANIC ");
    writebytes(G, msg);
    putasm(G, ";");
    flushoutput(G, true);
    // the text stops where the panic was: a file of it would pass for
    // generated code
    closeoutput(G, false);
    closeerrfile(G, true);
    tl::quit(1);
}

void badinput(Gen& G, std::string_view what) {
    std::string msg = "BAD INPUT";
    // The record number is added only when it is not negative.
    if (G.rd.record >= 0) msg += " in record " + std::to_string(G.rd.record);
    if (!what.empty()) {
        msg += ": ";
        // the text also stands in the assembly text: nothing that ends or splits a line
        for (char c : what) msg += static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ';' || c == '"' ? ' ' : c;
    }
    genpanic(G, msg);
}

// ---- texts ----

std::string labeltext(uint32_t number) {
    // The digits are octal, lowest first: 10 gives ">21", and 0 gives ">" alone.
    std::string t = ">";
    for (uint32_t n = number; n; n >>= 3) t += static_cast<char>('0' + (n & 7));
    return t;
}

namespace {
// Digits fill buf from its end, highest last; 72 bytes hold the 64 binary digits of the largest
// magnitude and a sign, and a radix outside 2 to 36 falls back to 10.
std::string fmtnumber(uint64_t magnitude, bool negative, int radix) {
    if (radix < 2 || radix > 36) radix = 10;
    char buf[72];
    size_t i = sizeof buf;
    do {
        int d = static_cast<int>(magnitude % static_cast<unsigned>(radix));
        buf[--i] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude);
    if (negative) buf[--i] = '-';
    return std::string(buf + i, sizeof buf - i);
}
}  // namespace

// A radix of 0 or below prints value signed (0 meaning decimal), a positive one prints its
// unsigned bits: -1 with 16 gives "ffffffff", with -16 or 0 gives "-1". Negating in 64 bits keeps
// INT32_MIN whole, giving "-2147483648".
std::string numtext32(int32_t value, int radix) {
    if (radix <= 0 && value < 0)
        return fmtnumber(static_cast<uint64_t>(-static_cast<int64_t>(value)), true, radix ? -radix : 10);
    return fmtnumber(static_cast<uint32_t>(value), false, radix ? (radix < 0 ? -radix : radix) : 10);
}

// Only the low 16 bits count, signed by bit 15 when radix is 0 or below: 0x1FFFF with radix 0
// takes 0xFFFF, then 0x10000 - 0xFFFF = 1, giving "-1".
std::string numtext16(int32_t value, int radix) {
    uint16_t low = static_cast<uint16_t>(value);
    if (radix <= 0 && (low & 0x8000))
        return fmtnumber(static_cast<uint64_t>(0x10000 - low), true, radix ? -radix : 10);
    return fmtnumber(low, false, radix ? (radix < 0 ? -radix : radix) : 10);
}

std::string regnamebycode(uint8_t code) {
    // Codes 1 to 14 name r0 to r13, codes 33 to 64 name fr0 to fr31, and codes outside 1 to 64
    // give "?".
    if (code >= 1 && code <= 32) {
        int n = code - 1;
        if (n >= 14) return std::string("\x05") + static_cast<char>(n - 13);
        return "r" + std::to_string(n);
    }
    if (code >= 33 && code <= 64) return "fr" + std::to_string(code - 33);
    return "?";
}

std::string genregname(uint8_t code) {
    // The push and frame slot codes and the pushed address all go through r1.
    if (code == kPushSlot || code == kFrameSlot || code == kPushedAddr) return "r1";
    return regnamebycode(code);
}

// out takes the double's bytes highest first. The result is an exponent with the sign left in
// out[0] and the significand, its hidden 1 made explicit, packed from the top bit of out[1]. For
// 1.0 (0x3FF0...), the exponent is 0x3FF - 1022 = 1 and out[1] becomes 0x80: 0.5 times 2 to the 1.
// It returns 0 when the first two bytes are both zero.
int unpackdouble(double d, uint8_t out[8]) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    if (out[0] == 0 && out[1] == 0) return 0;
    int exponent = (((out[0] & 0x7F) << 4) | (out[1] >> 4)) - 1022;
    out[0] &= 0x80;
    out[1] = static_cast<uint8_t>(0x10 | (out[1] & 0x0F));
    for (int i = 1; i < 7; ++i) out[i] = static_cast<uint8_t>(out[i] << 3 | out[i + 1] >> 5);
    out[7] = static_cast<uint8_t>(out[7] << 3);
    return exponent;
}

std::string debugname(const Gen& G, std::string_view text) {
    std::string name(text);
    // Only for a 'w' kind is a byte removed: the first 'w' after '<', which is the kind letter,
    // since namekind passed only quotes before it; "<''wx" becomes "<''x".
    if (namekind(G, text) == 'w') name.erase(name.find('w', name.find('<')), 1);
    return name;
}

// Quotes after '<' are skipped, and the next character chooses the kind: '@' gives 'n', '^' gives
// 'n' for a single header and 'r' otherwise, 'w' gives 'w'. Anything else, or no '<', gives 0.
char namekind(const Gen& G, std::string_view text) {
    size_t lt = text.find('<');
    if (lt == std::string_view::npos) return 0;
    size_t i = lt + 1;
    while (i < text.size() && text[i] == '\'') ++i;
    if (i >= text.size()) return 0;
    switch (text[i]) {
        case '@': return 'n';
        case '^': return G.hdr.single ? 'n' : 'r';
        case 'w': return 'w';
        default: return 0;
    }
}

bool isaliasname(std::string_view text) {
    // An empty text counts as an alias, as does one whose '<' is followed by a quote.
    if (text.empty()) return true;
    size_t lt = text.find('<');
    return lt != std::string_view::npos && lt + 1 < text.size() && text[lt + 1] == '\'';
}

uint16_t readbe16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

// ---- tree queries and operator tables ----

uint32_t reduceattrs(uint32_t f) { return (f & GF_BUILTIN) ? (f & 0x2B0) : f; }

bool isbitfield(uint32_t type) { return ir::isbitfieldcode(static_cast<uint8_t>(type & 15)); }
bool isstruct(uint32_t code) { return (code & 15) == ir::T_STRUCT; }

// A plain constant is a number alone: a leaf with no storage, indirection or name whose type code
// is at most 8; isnumleaf also allows a name, and so accepts a symbol's address.
bool isplainconst(const GenNode* n) {
    return n->isleaf() && n->storage == 0 && n->indir == 0 && n->name.empty() && n->typecode() <= 8;
}

bool isnumleaf(const GenNode* n) { return n->isleaf() && n->storage == 0 && n->indir == 0 && n->typecode() <= 8; }

// Returns the storage code of a leaf that is only that storage (no name, offset or indirection),
// else 0.
uint8_t barestorage(const GenNode* n) {
    if (n->isleaf() && n->name.empty() && n->value == 0 && n->indir == 0) return n->storage;
    return 0;
}

bool isasgn(int op) {
    switch (op) {
        case ir::O_ANDASG: case ir::O_DIVASG: case ir::O_ASSIGN: case ir::O_SHLASG: case ir::O_SHRASG:
        case ir::O_SUBASG: case ir::O_MODASG: case ir::O_ORASG: case ir::O_ADDASG: case ir::O_MULASG:
        case ir::O_XORASG: return true;
        default: return false;
    }
}

bool iscond(int op) {
    switch (op) {
        case ir::O_NOT: case ir::O_ANDAND: case ir::O_GT: case ir::O_GE: case ir::O_EQ: case ir::O_LT:
        case ir::O_LE: case ir::O_NE: case ir::O_OROR: return true;
        default: return false;
    }
}

bool iscommut(int op) {
    return op == ir::O_OR || op == ir::O_XOR || op == ir::O_AND || op == ir::O_ADD || op == ir::O_MUL;
}

// A 0 result means the operation has no compound form; foldregassign stops its rewrite there.
int asgnop(int op) {
    switch (op) {
        case ir::O_DIV: return ir::O_DIVASG;
        case ir::O_SHL: return ir::O_SHLASG;
        case ir::O_MOD: return ir::O_MODASG;
        case ir::O_OR: return ir::O_ORASG;
        case ir::O_SHR: return ir::O_SHRASG;
        case ir::O_XOR: return ir::O_XORASG;
        case ir::O_AND: return ir::O_ANDASG;
        case ir::O_SUB: return ir::O_SUBASG;
        case ir::O_ADD: return ir::O_ADDASG;
        case ir::O_MUL: return ir::O_MULASG;
        default: return 0;
    }
}

int inplaceop(int op) { return op == ir::O_COMPL ? ir::O_COMPLSELF : op == ir::O_NEG ? ir::O_NEGSELF : 0; }

namespace {
// Only an operation with bit 0x80 set has a right operand; elsewhere right is not followed, even
// if set.
bool hasrightchild(const GenNode* n) { return !n->isleaf() && (n->op & 0x80) && n->right; }
}  // namespace

bool usesstorage(const GenNode* n, uint8_t code) {
    if (!n) return false;
    if (n->isleaf()) return n->storage == code;
    if (usesstorage(n->left, code)) return true;
    if (n->op == ir::O_COND && usesstorage(n->middle, code)) return true;
    return hasrightchild(n) && usesstorage(n->right, code);
}

bool hascall(const GenNode* n) {
    if (!n || n->isleaf()) return false;
    if (n->op == ir::O_CALLARGS || n->op == ir::O_CALL || n->op == ir::O_ASM || n->op == ir::O_ASMARGS) return true;
    if (hascall(n->left)) return true;
    if (n->op == ir::O_COND && hascall(n->middle)) return true;
    return hasrightchild(n) && hascall(n->right);
}

namespace {

bool isfloating(const GenNode* n) {
    uint8_t t = n ? n->typecode() : 0;
    return t == ir::T_FLOAT || t == ir::T_DOUBLE;
}

bool isdouble(const GenNode* n) { return n && n->typecode() == ir::T_DOUBLE; }

}  // namespace

// A reference to a bound subexpression adds nothing, and the subtree under the binding is already
// counted where it is computed. Any other floating operation that needs a helper raises the result
// to gpr(4), or to gpr(6) when a double takes part; a tree with no such operation gives 0.
uint8_t helperreach(const GenNode* n) {
    // a reference reads the register its binding computed
    if (!n || n->isleaf() || n->op == G_CSEREF) return 0;
    uint8_t reach = helperreach(n->left);
    if (n->op == ir::O_COND) reach = std::max(reach, helperreach(n->middle));
    const GenNode* r = hasrightchild(n) ? n->right : nullptr;
    reach = std::max(reach, helperreach(r));
    bool helper;
    switch (n->op) {
        case ir::O_IND: case ir::O_COMMA: case ir::O_ARG: case ir::O_CALL: case ir::O_CALLARGS:
        case ir::O_ASM: case ir::O_ASMARGS: case ir::O_ADDR: case G_CSEBIND:
            helper = false;
            break;
        // a selection moves values; only its condition is tested
        case ir::O_COND: helper = isfloating(n->left); break;
        // a plain assignment converts only between types
        case ir::O_ASSIGN:
            // int i = f converts and counts, while f = g between two floats does not.
            helper = n->left->typecode() != (r ? r->typecode() : 0) && (isfloating(n->left) || isfloating(r));
            break;
        default: helper = isfloating(n) || isfloating(n->left) || isfloating(r);
    }
    if (helper) reach = std::max(reach, (isdouble(n) || isdouble(n->left) || isdouble(r)) ? gpr(6) : gpr(4));
    return reach;
}

bool hastype(const GenNode* n, uint32_t type) {
    if (!n) return false;
    if (n->type == type) return true;
    if (n->isleaf()) return false;
    if (hastype(n->left, type)) return true;
    if (n->op == ir::O_COND && hastype(n->middle, type)) return true;
    return hasrightchild(n) && hastype(n->right, type);
}

// This is a Sethi-Ullman count. A non-constant leaf needs 1 and a constant 0, and two sides with
// equal needs take one more, so (a+b)*(c+d) needs 2 for each sum and 3 in all, while a+1 needs 1.
// A call needs kCallNeed, which also caps every count.
int regneed(const GenNode* n) {
    if (!n) return 0;
    if (n->isleaf()) return isplainconst(n) ? 0 : 1;
    if (n->op == ir::O_CALLARGS || n->op == ir::O_CALL || n->op == ir::O_ASM || n->op == ir::O_ASMARGS)
        return kCallNeed;
    int l = regneed(n->left);
    if (n->op == ir::O_COND) return std::max({l, regneed(n->middle), regneed(n->right), 1});
    if (!hasrightchild(n)) return std::max(l, 1);
    int r = regneed(n->right);
    return std::min(l == r ? l + 1 : std::max(l, r), kCallNeed);
}

size_t treesize(const GenNode* n) {
    if (!n) return 0;
    if (n->isleaf()) return 1;
    return 1 + treesize(n->left) + (n->op == ir::O_COND ? treesize(n->middle) : 0) +
           (hasrightchild(n) ? treesize(n->right) : 0);
}

namespace {
// done maps each original to its copy, and the entry goes in before the children are copied, so a
// node reached twice, even through place or its own subtree, is copied once and the links stay
// shared.
GenNode* copynode(Gen& G, const GenNode* n, std::unordered_map<const GenNode*, GenNode*>& done) {
    if (!n) return nullptr;
    auto it = done.find(n);
    if (it != done.end()) return it->second;
    GenNode* c = newnode(G);
    *c = *n;
    done[n] = c;
    c->left = copynode(G, n->left, done);
    c->right = copynode(G, n->right, done);
    c->middle = copynode(G, n->middle, done);
    c->place = copynode(G, n->place, done);
    return c;
}
}  // namespace

GenNode* copytree(Gen& G, const GenNode* n) {
    std::unordered_map<const GenNode*, GenNode*> done;
    return copynode(G, n, done);
}

// A nonzero f means only the low byte of n's value matters, so a char read from memory below it
// may be done as unsigned, without sign extension. A register parameter's leaf and a leaf with no
// indirection keep their type.
void narrowbytes(GenNode* n, int f) {
    if (!n) return;
    auto ischar = [](const GenNode* x) { return x->typecode() == ir::T_CHAR; };
    auto bytewide = [](const GenNode* x) { return x->typecode() == ir::T_CHAR || x->typecode() == ir::T_UCHAR; };
    auto touchar = [](GenNode* x) { x->type = (x->type & ~15u) | ir::T_UCHAR; };
    if (n->isleaf()) {
        if (f && ischar(n) && n->indir > 0 && !(n->leafflags & LF_PARAMREG)) touchar(n);
        return;
    }
    // the low byte of a floating value depends on all of its operands' bits:
    // a char read below it keeps its sign (d * c, or (char)ip * f, stored
    // to a char)
    uint8_t t = n->typecode();
    if (t == ir::T_FLOAT || t == ir::T_DOUBLE) f = 0;
    // An assignment never narrows its target; its right side is narrowed when the assigned type is
    // one byte wide.
    if (isasgn(n->op)) {
        narrowbytes(n->left, 0);
        narrowbytes(n->right, bytewide(n) ? 1 : 0);
        return;
    }
    switch (n->op) {
        case ir::O_CAST:
            if (f && ischar(n)) touchar(n);
            narrowbytes(n->left, bytewide(n) ? 1 : 0);
            return;
        case ir::O_IND:
            if (f && ischar(n)) touchar(n);
            narrowbytes(n->left, 0);
            return;
        // The low byte of x << y comes from x's low byte alone, but the count needs all its bits.
        case ir::O_SHL:
            narrowbytes(n->left, f);
            narrowbytes(n->right, 0);
            return;
        case ir::O_COND:
            narrowbytes(n->left, 0);
            narrowbytes(n->middle, f);
            narrowbytes(n->right, f);
            return;
        // For these operations the low byte of the result depends only on the operands' low bytes;
        // division, right shift, comparisons and the rest fall to the default, which needs full
        // values.
        case ir::O_OR: case ir::O_XOR: case ir::O_AND: case ir::O_SUB: case ir::O_ADD: case ir::O_MUL:
            narrowbytes(n->left, f);
            narrowbytes(n->right, f);
            return;
        case ir::O_COMMA:
            narrowbytes(n->left, 0);
            narrowbytes(n->right, f);
            return;
        default:
            narrowbytes(n->left, 0);
            if (hasrightchild(n)) narrowbytes(n->right, 0);
    }
}

// ---- nodes ----

GenNode* newnode(Gen& G) { return G.pool.newnode(); }

void clearnode(GenNode* n) { *n = GenNode{}; }

// flags is cleared as well, and the location is marked as a memory access exactly when indir is
// nonzero.
void setloc(GenNode* n, uint32_t type, uint32_t attr, uint8_t reg, uint8_t indir) {
    n->flags = 0;
    n->loc = Location{};
    n->loc.type = type;
    n->loc.attr = attr;
    n->loc.reg = reg;
    n->loc.indir = indir;
    n->loc.access = indir ? 1 : 0;
}

// middle, place and the leaf fields are left as they were.
void makenode(GenNode* n, int16_t op, uint32_t type, uint32_t attr, GenNode* left, GenNode* right) {
    n->op = op;
    n->type = type;
    n->attr = attr;
    n->left = left;
    n->right = right;
}

// Does nothing unless the l option is set. The file name string is made again only when the source
// name changes, so nodes from one file share a single copy.
void notesource(Gen& G, InsnNode* n) {
    if (!G.opt.l) return;
    n->firstline = n->lastline = G.rd.line;
    std::shared_ptr<const std::string>& shared = G.rd.notedfile;
    if (!shared || *shared != G.rd.srcname) shared = std::make_shared<const std::string>(G.rd.srcname);
    n->file = shared;
}

// ---- built-in functions ----

namespace {
struct Builtin {
    const char* name;   // the reader's form of the name
    uint32_t bit;       // in the used-builtins mask
    int args;
};
constexpr Builtin kBuiltins[] = {{"<@fabs", 1, 1}, {"<@strlen", 2, 1}};
}  // namespace

// True only for an exact match of the "<@" form whose bit is not yet set in usedbuiltins; a name
// whose bit is set is treated as an ordinary name.
bool isbuiltin(const Gen& G, const std::string& text) {
    for (const Builtin& b : kBuiltins)
        if (text == b.name) return !(G.usedbuiltins & b.bit);
    return false;
}

// ---- frame temporaries ----

int32_t newframetemp(Gen& G, int32_t size) {
    // Temporaries grow downward from tempptr, and lowtemp keeps the deepest offset reached. With
    // tempptr at -8, a request of 6 moves 6 + 2 = 8 and returns -16; setting FF_LOCALS makes the
    // frame keep room for locals.
    G.fn.frameflags |= FF_LOCALS;
    G.fn.tempptr -= size + (size & 3);
    if (G.fn.tempptr < G.fn.lowtemp) G.fn.lowtemp = G.fn.tempptr;
    return G.fn.tempptr;
}

// n is reset, then made a leaf of type uint whose value is the new frame offset under kFrameTemp,
// so it stands for the temporary's place.
GenNode* tempnode(Gen& G, GenNode* n, int32_t size) {
    clearnode(n);
    n->type = ir::T_UINT;
    n->attr = 1;
    n->storage = kFrameTemp;
    n->value = newframetemp(G, size);
    return n;
}

}  // namespace cg
