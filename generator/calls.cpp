// Calls: arguments placed by the one calling-convention rule that the
// parser's parameters follow (toollib/ir ArgRegs), the stack argument area
// allocated once around the call, the call itself with its optimizer note
// and call-graph line, structure results, inline assembly and the two
// built-in functions.
#include <algorithm>

#include "generator/gen.h"

namespace cg {

namespace {

// Appends generated text to the store and adds `units` to the function's size through countsize.
// The use and .dcall notes pass 0, so they add no size.
void calltext(Gen& G, const std::string& t, int units) {
    G.store.addchars(t);
    countsize(G, units);
}

// One argument as gencall plans it. A nonzero reg means it travels in that register or pair.
// Otherwise offset is its place in the stack argument area, which begins at 0(r1).
struct Arg {
    GenNode* value = nullptr;
    uint8_t type = 0;
    uint8_t reg = 0;        // register code, 0 the stack
    int32_t offset = 0;     // stack slot
    // Bytes the argument takes in the stack area. For a structure this is ir::argslot of its size,
    // and slot / 4 words are copied.
    int32_t slot = 0;
    bool isstruct = false;
};

// Walks the O_ARG chain, where each node's left is an argument and its right is the rest. The tail
// is itself the last argument unless it is an empty leaf (no type code, name or storage). For
// example, ARG(a, ARG(b, c)) gives a, b, c.
std::vector<GenNode*> arglist(GenNode* chain) {
    std::vector<GenNode*> out;
    while (chain && chain->op == ir::O_ARG) {
        out.push_back(chain->left);
        chain = chain->right;
    }
    if (chain && !(chain->isleaf() && chain->typecode() == 0 && chain->name.empty() && !chain->storage))
        out.push_back(chain);
    return out;
}

// Loaded argument registers (those of args[first] on) pushed, from r10
// down, around a computation that needs them.
std::vector<uint8_t> pushargs(Gen& G, const std::vector<Arg>& args, size_t first, RegSet& s) {
    // Both halves of a pair are collected. Walking from the end and sorting descending pushes the
    // highest register first. For example, args in r3, r4 and r5 with first = 1 push r5 and then
    // r4.
    std::vector<uint8_t> pushed;
    for (size_t j = args.size(); j-- > first;) {
        const Arg& a = args[j];
        if (!a.reg) continue;
        if (ispair(a.reg)) {
            pushed.push_back(static_cast<uint8_t>(a.reg - 60));
            pushed.push_back(static_cast<uint8_t>(a.reg - 61));
        } else {
            pushed.push_back(a.reg);
        }
    }
    // Each push moves r1 down 4 and raises framebase by 4. The register is added to s so the
    // computation can use it.
    std::sort(pushed.begin(), pushed.end(), [](uint8_t a, uint8_t b) { return a > b; });
    for (uint8_t r : pushed) {
        calltext(G, " stwu " + genregname(r) + ",-4(r1);", 2);
        G.ex.framebase += 4;
        setadd(s, r);
    }
    return pushed;
}

// Reloads in the reverse of the push order, since the last (lowest) register pushed sits at 0(r1).
// For pushed {r5, r4} this gives lwz r4,0(r1); lwz r5,4(r1); addi r1,8. Each register leaves s
// again and its cache entry is forgotten.
void popargs(Gen& G, const std::vector<uint8_t>& pushed, RegSet& s) {
    if (pushed.empty()) return;
    int32_t off = 0;
    std::string text;
    for (size_t i = pushed.size(); i-- > 0;) {
        text += " lwz " + genregname(pushed[i]) + "," + std::to_string(off) + "(r1);";
        off += 4;
        setdel(s, pushed[i]);
        cacheforget(G, pushed[i]);
    }
    int32_t n = static_cast<int32_t>(pushed.size()) * 4;
    text += " addi r1," + std::to_string(n) + ";";
    G.ex.framebase -= n;
    calltext(G, text, static_cast<int>(pushed.size()) * 2 + 2);
}

// Generates argument i into its register or stack slot and returns the updated set. gencall calls
// it from the last argument to the first, so arguments after i are already loaded.
RegSet passone(Gen& G, std::vector<Arg>& args, size_t i, RegSet s) {
    Arg& a = args[i];
    GenNode* v = a.value;
    if (a.isstruct) {
        // copied word by word into its slot
        s = genexpr(G, v, LK_REG, s, ir::T_UINT);
        if (!setvalid(s)) genpanic(G, "ARG");
        // The structure's address is in this register. The node's loc.offset is added to every
        // source displacement.
        std::string base = genregname(plainreg(v->loc.reg));
        int32_t words = a.slot / 4;
        // Up to 12 bytes are copied with unrolled lwz/stw pairs through r0, last word first,
        // counting 4 size units per word.
        if (a.slot <= 12) {
            std::string text;
            for (int32_t k = words - 1; k >= 0; --k) {
                text += " lwz r0," + std::to_string(v->loc.offset + 4 * k) + "(" + base + "); stw r0," +
                        std::to_string(a.offset + 4 * k) + "(r1);";
            }
            calltext(G, text, 4 * words);
        } else {
            // Larger structures use a CTR loop. r1 and the base move to the ends of the slot and
            // the source, and lwzu/stwu with -4 copy backwards. subi then undoes the offset: with
            // offset 8 and slot 20, r1 goes +28, falls 20 in the loop, and 8 is subtracted. The
            // base register's cache entry is forgotten because the loop changes it.
            LabelNo loop = genlabel(G);
            std::string text = " addi r1," + std::to_string(a.offset + a.slot) + "; addi " + base + "," +
                               std::to_string(v->loc.offset + a.slot) + "; li r0," + std::to_string(words) +
                               "; mtctr r0;" + labeltext(loop) + ":; lwzu r0,-4(" + base + "); stwu r0,-4(r1); bdnz " +
                               labeltext(loop) + "; subi r1," + std::to_string(a.offset) + ";";
            // With offset 0 the loop already leaves r1 where it started, so the trailing subi is
            // omitted.
            if (a.offset == 0) {
                text = " addi r1," + std::to_string(a.slot) + "; addi " + base + "," +
                       std::to_string(v->loc.offset + a.slot) + "; li r0," + std::to_string(words) + "; mtctr r0;" +
                       labeltext(loop) + ":; lwzu r0,-4(" + base + "); stwu r0,-4(r1); bdnz " + labeltext(loop) + ";";
            }
            calltext(G, text, 16);
            cacheforget(G, plainreg(v->loc.reg));
            G.fn.frameflags |= FF_CTR;
        }
        return forceloc(G, v, W_NOVALUE, s, 0);
    }
    if (a.reg) {
        // The state is snapshotted, and the hint asks for the value to be built in the argument's
        // own register.
        Snapshot snap;
        savestate(G, snap, &s);
        uint8_t hint = G.ex.hint;
        G.ex.hint = a.reg;
        RegSet t = genexpr(G, v, LK_REG | LK_REUSABLE, s, a.type);
        G.ex.hint = hint;
        std::vector<uint8_t> pushed;
        // When no register could be had, the state is rolled back. The already loaded registers of
        // later arguments are pushed around a second attempt, which must succeed.
        if (!setvalid(t)) {
            restorestate(G, snap, &s);
            t = s;
            pushed = pushargs(G, args, i + 1, t);
            G.ex.hint = a.reg;
            t = genexpr(G, v, LK_REG | LK_REUSABLE, t, a.type);
            G.ex.hint = hint;
            if (!setvalid(t)) genpanic(G, "ARG");
        }
        uint8_t r = plainreg(v->loc.reg);
        // The value landed in another register or as a memory operand, so it must be moved into
        // a.reg.
        if (r != a.reg || v->loc.indir || v->loc.offset) {
            // A bare register (1 to 32, or a pair) with no index or name is copied with mr.
            // Anything else goes through movevalue into a node placed at a.reg.
            if (v->loc.indir == 0 && v->loc.offset == 0 && ((r >= 1 && r <= 32) || ispair(r)) && !v->loc.index &&
                v->loc.name.empty()) {
                if (ispair(a.reg)) {
                    uint8_t s0 = static_cast<uint8_t>(r - 61), s1 = static_cast<uint8_t>(r - 60);
                    uint8_t d0 = static_cast<uint8_t>(a.reg - 61), d1 = static_cast<uint8_t>(a.reg - 60);
                    // When the destination's first half is the source's second half, that half is
                    // copied first, so it is read before mr overwrites it.
                    if (d0 == s1)
                        calltext(G, " mr " + genregname(d1) + "," + genregname(s1) + "; mr " + genregname(d0) + "," + genregname(s0) + ";", 2);
                    else
                        calltext(G, " mr " + genregname(d0) + "," + genregname(s0) + "; mr " + genregname(d1) + "," + genregname(s1) + ";", 2);
                } else {
                    calltext(G, " mr " + genregname(a.reg) + "," + genregname(r) + ";", 1);
                }
                t = forceloc(G, v, W_NOVALUE, t, 0);
            } else {
                // a.reg is added to t before movevalue so the move may write it.
                GenNode dest;
                setloc(&dest, v->loc.type, v->loc.attr, a.reg, 0);
                t = forceloc(G, v, W_NOVALUE, t, 0);
                setadd(t, a.reg);
                t = movevalue(G, &dest, v, t);
                if (!setvalid(t)) genpanic(G, "ARG");
                t = forceloc(G, v, W_NOVALUE, t, 0);
            }
        } else {
            t = forceloc(G, v, W_NOVALUE, t, 0);
        }
        // the register now holds the argument: a parameter that arrived in
        // it is read from its home slot from here on
        setdel(G.regs.scratch, a.reg);
        // The register's old cached contents, including both halves of a pair, are gone.
        cacheforget(G, a.reg);
        if (ispair(a.reg)) {
            cacheforget(G, static_cast<uint8_t>(a.reg - 61));
            cacheforget(G, static_cast<uint8_t>(a.reg - 60));
        }
        // Taken out of t so later work cannot claim it until the call. Any registers pushed for a
        // retry are then restored.
        setdel(t, a.reg);
        popargs(G, pushed, t);
        return t;
    }
    // a stack argument: stored into its slot
    GenNode* dest = newnode(G);
    dest->type = a.type;
    dest->storage = gpr(1);
    dest->indir = 1;
    dest->value = a.offset;
    treeloc(dest);
    GenNode* asg = newnode(G);
    makenode(asg, ir::O_ASSIGN, a.type, 0, dest, v);
    // A cast is inserted only when the value has a known type code that differs from the slot
    // type.
    if (v->typecode() != a.type && v->typecode() != 0) {
        GenNode* c = newnode(G);
        makenode(c, ir::O_CAST, a.type, 0, v, zeroleaf(G));
        asg->right = c;
    }
    s = genexpr(G, asg, W_NOVALUE, s, a.type);
    if (!setvalid(s)) genpanic(G, "ARG");
    return s;
}

// The function operand into a register. One that makes a call of its own
// finds the argument registers taken: they are pushed around it, and its
// value leaves the registers that are reloaded.
RegSet calloperand(Gen& G, GenNode* f, const std::vector<Arg>& args, RegSet s) {
    // The first attempt uses the current registers. On failure the state is restored and all
    // loaded argument registers are pushed.
    Snapshot snap;
    savestate(G, snap, &s);
    RegSet t = genexpr(G, f, LK_REG, s, ir::T_UINT);
    if (setvalid(t)) return t;
    restorestate(G, snap, &s);
    // An empty push means no register could be freed, which is reported as FNCALL1.
    std::vector<uint8_t> pushed = pushargs(G, args, 0, s);
    if (pushed.empty()) genpanic(G, "FNCALL1");
    s = genexpr(G, f, LK_REG, s, ir::T_UINT);
    if (!setvalid(s)) genpanic(G, "FNCALL2");
    uint8_t r = plainreg(f->loc.reg);
    // If the operand landed in a pushed register, popping would overwrite it. It is moved to the
    // first free register from r3 to r12, outside the pushed ones, and the node owns that
    // register.
    if (std::find(pushed.begin(), pushed.end(), r) != pushed.end()) {
        RegSet free = s;
        for (uint8_t p : pushed) setdel(free, p);
        uint8_t to = firstfree(G, free, gpr(3), gpr(12));
        if (!to) genpanic(G, "FNCALL3");
        calltext(G, " mr " + genregname(to) + "," + genregname(r) + ";", 1);
        s = forceloc(G, f, W_NOVALUE, s, 0);
        setloc(f, ir::T_UINT, f->loc.attr, to, 0);
        f->flags = NF_OWNSREG;
        setdel(s, to);
        cacheforget(G, to);
    }
    popargs(G, pushed, s);
    return s;
}

// These operators carry no argument chain. The others keep theirs in the right child.
bool isnoargs(const GenNode* n) { return n->op == ir::O_CALL || n->op == ir::O_ASM; }

}  // namespace

// Moves r1 by n bytes and framebase by -n. For n = -24 this emits subi r1,24, raises framebase by
// 24 and counts size 1. An n outside the signed 16-bit range only reports "frame too large".
void stackadjust(Gen& G, int32_t n) {
    if (n == 0) return;
    if (n < -32768 || n > 32767) {
        generror(G, "frame too large");
        return;
    }
    if (n < 0)
        G.store.addchars(" subi r1," + std::to_string(-n) + ";");
    else
        G.store.addchars(" addi r1," + std::to_string(n) + ";");
    G.ex.framebase -= n;
    countsize(G, (n >= 32 || n <= -32) ? 2 : 1);
}

// Inline assembly is wrapped between .sfile lines that name the source path and line. Each text
// line is copied, and the whole counts 2 size units per line.
void asmcall(Gen& G, const std::string& text) {
    std::string path = G.rd.srcdir + G.rd.srcname;
    char q = quotefor(path);
    std::string t = " .sfile " + std::string(1, q) + "\x06" + storabletext(path) + q + "," + std::to_string(G.rd.line) + "\n";
    LabelNo cur = 0;
    size_t lines = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        for (size_t i = 0; i < line.size(); ++i) {
            // $N always opens a new label, and $L reuses the current one or makes the first. In "b
            // $N" followed by "$L:", both name the same label.
            if (line[i] == '$' && i + 1 < line.size() && (line[i + 1] == 'L' || line[i + 1] == 'N')) {
                if (line[i + 1] == 'N' || !cur) cur = genlabel(G);
                t += "\x06" + labeltext(cur) + "\x06";
                ++i;
                continue;
            }
            // Characters equal to the marker byte or to kVerbatimBackquote are dropped, and
            // backquotes become kVerbatimBackquote, so the user's text cannot hold what this
            // function inserts.
            if (line[i] == '\x06' || line[i] == kVerbatimBackquote) continue;
            t += line[i] == '`' ? kVerbatimBackquote : line[i];
        }
        t += "\n";
        // A VL: line follows each source line unless opt.no or opt.a is set. The register cache is
        // reset after the block.
        if (!G.opt.no && !G.opt.a) t += "VL:\n";
        ++lines;
        start = end + 1;
    }
    t += "\x06 .sfile;";
    G.store.addchars(t);
    countsize(G, static_cast<int>(lines) * 2);
    regcache(G, nullptr, nullptr, 0);
}

// Order of work: built-ins, checks, placing the arguments, one stack area, the arguments last to
// first, the structure result, the function operand, the use note, the call, the result, and
// finally the stack release.
RegSet gencall(Gen& G, GenNode* n, uint32_t w, RegSet s) {
    (void)w;
    bool isasm = n->op == ir::O_ASM || n->op == ir::O_ASMARGS;
    GenNode* f = n->left;
    std::vector<GenNode*> values = isnoargs(n) ? std::vector<GenNode*>{} : arglist(n->right);
    // built-in functions
    bool builtinfn = !isasm && f->isleaf() && (f->attr & GF_BUILTIN);
    if (builtinfn) {
        // the name text is "<", the kind character, then the name
        size_t lt = f->name.find('<');
        // Without '<' the whole name is used. Otherwise the '<' and the kind character are
        // skipped.
        std::string plain = lt == std::string::npos ? f->name : f->name.substr(std::min(f->name.size(), lt + 2));
        if (plain.empty()) {
            generror(G, "bad builtin");
            setloc(n, ir::T_INT, 0, gpr(3), 0);
            n->flags = 0;
            return s;
        }
        // fabs of one float, when floats are not single mode, is inlined as clrlwi ...,1 on a
        // register the node owns. The value is copied first if it does not own its register.
        if (plain == "fabs" && values.size() == 1 && values[0]->typecode() == ir::T_FLOAT && G.hdr.single == false) {
            GenNode* v = values[0];
            s = genexpr(G, v, LK_REG, s, ir::T_FLOAT);
            if (!setvalid(s)) return s;
            if (!(v->flags & NF_OWNSREG)) {
                s = forceloc(G, v, W_NOVALUE, s, 0);
                GenNode dest;
                if (!allocreg(G, &dest, LK_REG, s, ir::T_FLOAT, nullptr)) return failset();
                setdel(s, dest.loc.reg);
                calltext(G, " mr " + genregname(dest.loc.reg) + "," + genregname(plainreg(v->loc.reg)) + ";", 1);
                v->loc = dest.loc;
                v->flags = NF_OWNSREG;
            }
            uint8_t r = plainreg(v->loc.reg);
            calltext(G, " clrlwi " + genregname(r) + "," + genregname(r) + ",1;", 2);
            cacheforget(G, r);
            n->loc = v->loc;
            n->loc.type = ir::T_FLOAT;
            n->flags = NF_OWNSREG;
            return s;
        }
        // Otherwise fabs and strlen set bits 1 and 2 of usedbuiltins.
        if (plain == "fabs") G.usedbuiltins |= 1;
        if (plain == "strlen") G.usedbuiltins |= 2;
    }
    if (!isasm) {
        // A real call needs all of r3 to r12 free in s, or it returns the failure set.
        for (int r = 3; r <= 12; ++r)
            if (!setin(s, gpr(r))) return failset();
        if (f->attr & GF_INTERRUPT) {
            generror(G, "cannot call interrupt function");
            setloc(n, ir::T_INT, 0, gpr(3), 0);
            n->flags = 0;
            return s;
        }
    }
    // places
    bool stackall = (n->attr & GF_STACKARGS) != 0;
    // After the first structure argument, afterstruct sends every later argument to the stack,
    // though the structure still takes its place via next(T_STRUCT).
    ir::ArgRegs places(false, G.hdr.single, stackall);
    std::vector<Arg> args;
    int32_t stack = 0;
    bool afterstruct = false;
    for (GenNode* v : values) {
        Arg a;
        a.value = v;
        uint8_t t = v->typecode();
        // a structure argument arrives as its address with the structure's size
        bool isstruct = v->size > 0 && t == ir::T_UINT;
        if (isstruct) {
            a.isstruct = true;
            a.slot = static_cast<int32_t>(ir::argslot(v->size));
            a.type = ir::T_UINT;
            afterstruct = true;
            places.next(ir::T_STRUCT);
        } else {
            // Float becomes double unless single mode, and pointer becomes unsigned. The promote
            // table maps codes of 15 and above through entry 0, and a zero result means int.
            if (t == ir::T_FLOAT && !G.hdr.single) t = ir::T_DOUBLE;
            if (t == ir::T_POINTER) t = ir::T_UINT;
            t = G.args.promote[t < 15 ? t : 0];
            if (!t) t = ir::T_INT;
            a.type = t;
            // A slot table entry of 255 gives 4 bytes.
            a.slot = G.args.slot[t] == 255 ? 4 : G.args.slot[t];
            ir::ArgPlace p = afterstruct ? ir::ArgPlace{} : places.next(t);
            if (p.kind == ir::ArgPlace::Gpr)
                a.reg = gpr(3 + p.index);
            else if (p.kind == ir::ArgPlace::GprPair)
                a.reg = pairof(gpr(3 + p.index));
        }
        // Stack offsets follow argument order: with slots 8 and 4, the offsets are 0 and 8.
        if (!a.reg) {
            a.offset = stack;
            stack += a.slot;
        }
        args.push_back(a);
    }
    // Rounded up to whole words (10 becomes 12) and allocated once, before any argument is
    // generated.
    if (stack > 0) stack = (stack + 3) & ~3;
    stackadjust(G, -stack);
    for (size_t i = args.size(); i-- > 0;) s = passone(G, args, i, s);
    RegSet argset;
    setclear(argset);
    for (const Arg& a : args)
        if (a.reg) setadd(argset, a.reg);
    // Inline assembly gets the argument registers back after its text. It owns r3 only when typed
    // and r3 is free.
    if (isasm) {
        G.fn.hasasm = true;
        asmcall(G, f->name);
        for (const Arg& a : args)
            if (a.reg) setadd(s, a.reg);
        stackadjust(G, stack);
        setloc(n, n->typecode() ? n->type : uint32_t{ir::T_INT}, 0, gpr(3), 0);
        n->flags = 0;
        if (n->typecode() && setin(s, gpr(3))) {
            setdel(s, gpr(3));
            n->flags = NF_OWNSREG;
        }
        return s;
    }
    // a structure result: the address of its place as a stack argument at 0(r1)
    bool structresult = n->place != nullptr;
    // The place's address is pushed to 0(r1) beneath the call.
    if (structresult) {
        GenNode* p = n->place;
        s = genexpr(G, p, LK_REG, s, ir::T_UINT);
        if (!setvalid(s)) genpanic(G, "FNCALL2");
        // framebase grows by 4 until the result load pops this word.
        calltext(G, " stwu " + genregname(plainreg(p->loc.reg)) + ",-4(r1);", 2);
        G.ex.framebase += 4;
        s = forceloc(G, p, W_NOVALUE, s, 0);
    }
    // the function operand
    std::string target;
    uint8_t freg = 0;
    // A named leaf is called with bl on its operand text. Anything else goes through calloperand
    // and mtlr/blrl.
    bool named = f->isleaf() && f->indir == 0 && !f->name.empty() && f->storage == 0;
    if (named && !(f->attr & GF_EXTERNAL && false)) {
        treeloc(f);
        f->flags = 0;
        target = opertext(G, f);
    } else {
        s = calloperand(G, f, args, s);
        freg = plainreg(f->loc.reg);
        s = forceloc(G, f, W_NOVALUE, s, 0);
    }
    std::string use;
    // Unless opt.no is set, a size-free use note lists r3 to r10 that carry arguments, including
    // the halves of pairs.
    if (!G.opt.no) {
        for (int r = 3; r <= 10; ++r) {
            bool in = setin(argset, gpr(r));
            for (const Arg& a : args)
                if (ispair(a.reg) && (a.reg - 61 == gpr(r) || a.reg - 60 == gpr(r))) in = true;
            if (!in) continue;
            use += (use.empty() ? "" : ",") + std::string("r") + std::to_string(r);
        }
        if (!use.empty()) calltext(G, " use (" + use + ");", 0);
    }
    // The argument registers return to s once the call is emitted.
    for (const Arg& a : args)
        if (a.reg) setadd(s, a.reg);
    if (freg)
        calltext(G, " mtlr " + genregname(freg) + "; blrl;", 2);
    else
        calltext(G, " bl " + target + ";", 2);
    // The frame is marked as calling, and FF_NOMOVE is set unless the call node has GF_EXTERNAL.
    G.fn.frameflags |= FF_CALLS;
    if (!(n->attr & GF_EXTERNAL)) G.fn.frameflags |= FF_NOMOVE;
    std::string callee = named ? f->name : std::string();
    // The call-graph note pairs the caller's name with the callee's, which is empty for a call
    // through a register.
    calltext(G, " .dcall \"" + debugname(G, G.fn.nametext) + ":" + debugname(G, callee) + "\";", 0);
    regcache(G, nullptr, nullptr, 0);
    // the result
    if (structresult) {
        // The pushed address is reloaded into r3 and its word popped, so the result is the place's
        // address.
        calltext(G, " lwz r3,0(r1); addi r1,4;", 2);
        G.ex.framebase -= 4;
        setloc(n, ir::T_UINT, n->attr, gpr(3), 0);
        n->flags = NF_OWNSREG;
        setdel(s, gpr(3));
    } else if (n->typecode() == ir::T_DOUBLE) {
        setloc(n, n->type, n->attr, pairof(gpr(3)), 0);
        n->flags = NF_OWNSREG;
        setdel(s, gpr(3));
        setdel(s, gpr(4));
    } else {
        setloc(n, n->typecode() ? n->type : uint32_t{ir::T_INT}, n->attr, gpr(3), 0);
        n->flags = NF_OWNSREG;
        setdel(s, gpr(3));
    }
    // The argument area is released only after the result's location is set.
    stackadjust(G, stack);
    // no argument register stays live across a call
    setandnot(G.regs.freeset, G.fn.paramregs);
    // a parameter read after this comes from its home slot, which that
    // read marks as needing the prologue's store; one that lives in a
    // register of its own is not read there again and is not stored
    for (const ParamEntry& p : G.fn.params)
        if (p.reg) setdel(G.regs.scratch, p.reg);
    // No argument register counts as live after the call.
    G.fn.liveargs = 0;
    return s;
}

}  // namespace cg
