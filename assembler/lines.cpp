// The line processor and the directive table.
//
// asmline splits a line into label, opcode and operands, finds the opcode
// (directive, instruction or macro; size and record-form suffixes peeled off
// as the target's rules say) and runs it. The directives are one table of
// rows {name, handler, value, flags}; a handler reads its operands from the
// line cursor and the row's value tells members of a family apart.
#include "assembler/asm.h"
#include "assembler/listing.h"
#include "toollib/quit.h"

namespace as {

namespace {

// Upper limit, 16 MiB, on the bytes that one directive may pad or reserve. fill, dodcb and dods
// all check against it. For example, ds.l 5000000 asks for 20,000,000 bytes, which is more than
// 16,777,216, so it is refused with "value too large".
constexpr uint32_t kMaxFill = 16u << 20;  // bytes one directive may pad or reserve

// Only under the -m option: a name that starts in the first column counts as a label even without
// a colon. asmline asks this only when the name began at position 0, so an indented name is still
// read as an opcode.
bool iscolumn0label(const Assembler& a, const std::string& text) {
    return a.opt.m && !text.empty() && text[0] != ' ' && text[0] != '\t';
}

bool inabs(const Assembler& a) { return (a.cur->attr & SA_ABS) != 0; }

// Keeps only the code, long, bit and zero-page attribute bits, which deflabel and defineequ store
// directly in a symbol's flags.
uint8_t sectionbits(uint8_t attr) { return attr & (SA_CODE | SA_LONG | SA_BIT | SA_ZPAGE); }

// A symbol took a new value or section in an emitting pass.
void noticechange(Assembler& a, bool changed) {
    // Only passes after the first can mark the layout as moved. The second pass always can; later
    // passes can only while no errors have been reported, so an erroneous source does not keep
    // asking for passes.
    if (changed && a.pass > 0 && (a.pass == 1 || a.errors == 0)) a.moved = true;
}

// The file and line of a definition are taken the first time in a pass for a symbol not yet
// defined, or whenever no line is recorded (defline 0). Otherwise an earlier pass's place is kept.
// The global line and the defined-this-pass mark are always refreshed.
void recorddef(Assembler& a, AsmSymbol* s) {
    if (!s->definedthispass && !(s->flags & SYM_DEFINED)) {
        s->deffile = curfilekept(a);
        s->defline = curline(a);
    } else if (s->defline == 0) {
        s->deffile = curfilekept(a);
        s->defline = curline(a);
    }
    s->defglobal = a.globline;
    s->definedthispass = true;
}

// A definition is refused if the symbol was already defined in this pass, comes from the command
// line or is a register name, or, in the first pass, is already defined. defline becomes -1 and
// callers skip the definition when this returns true.
bool multiplydefined(Assembler& a, AsmSymbol* s) {
    if (s->definedthispass || (s->iflags & (SI_CMDLINE | SI_REGISTER)) ||
        (a.pass == 0 && (s->flags & SYM_DEFINED))) {
        reporterr(a, "symbol " + s->name + " multiply defined", true);
        s->defline = -1;
        return true;
    }
    return false;
}

// Defines s from an equ-like value.
void defineequ(Assembler& a, AsmSymbol* s, const AsmValue& v, bool isset) {
    // Three cases. An absolute value makes an absolute symbol in section 0. A value in a section
    // takes that section's attribute bits, or the current section's when the index finds none. A
    // bare symbol makes this one an alias. In the first two cases only the referenced and public
    // flags survive.
    uint32_t oldvalue = s->value;
    uint16_t oldsect = s->section;
    bool wasdefined = s->flags & SYM_DEFINED;
    s->home = 0;
    if (v.absolute()) {
        s->iflags &= static_cast<uint16_t>(~SI_ALIAS);
        s->alias = nullptr;
        s->flags = static_cast<uint8_t>((s->flags & (SYM_REFERENCED | SYM_PUBLIC)) | SYM_DEFINED | SYM_ABSOLUTE);
        s->section = 0;
        // With the pe option, every equ (not a set) is made public.
        if (a.opt.pe && !isset) s->flags |= SYM_PUBLIC;
    } else if (v.section) {
        s->iflags &= static_cast<uint16_t>(~SI_ALIAS);
        s->alias = nullptr;
        AsmSection* sect = sectbyindex(a, v.section);
        s->flags = static_cast<uint8_t>((s->flags & (SYM_REFERENCED | SYM_PUBLIC)) | SYM_DEFINED |
                                        sectionbits(sect ? sect->attr : a.cur->attr));
        s->section = v.section;
        s->home = v.section;
    } else if (v.sym) {
        // Aliasing a symbol to itself would make a cycle, so it is refused.
        if (v.sym == s) {
            asmerr(a, "recursive definition of symbol " + s->name);
            return;
        }
        s->iflags |= SI_ALIAS;
        s->alias = v.sym;
        // An alias is not defined in its own right; it takes its value through the aliased symbol.
        s->flags &= static_cast<uint8_t>(~SYM_DEFINED);
    }
    s->value = v.value;
    if (isset) s->iflags |= SI_SET;
    if (a.cur->iflags & SCI_DEBUG) s->iflags |= SI_DEBUGSECT;
    recorddef(a, s);
    // a set symbol changes within a pass by design; an equ must settle
    if (!isset) noticechange(a, wasdefined && (oldvalue != s->value || oldsect != s->section));
    if (a.listing) lstvalue(a, v.value);
}

// Handles equ (row value 0) and set (row value 1). An optional ":bit" suffix makes a bit symbol
// whose value is the byte value times 8 plus the bit, e.g. $20:3 gives 0x20*8+3 = 259. A negative
// bit number reads as a large unsigned value and fails the range check.
void doequ(Assembler& a, const OpcodeEntry& e, std::string_view label) {
    bool isset = e.value == 1;
    bool bitsym = false;
    AsmValue v;
    getexpr(a, v);
    if (curc(a) == ':') {
        advance(a);
        bool ok;
        uint32_t bit = getabs(a, ok);
        if (bit > 7) asmerr(a, "invalid bit number");
        else if (v.sym && (v.sym->iflags & SI_BITSYM)) asmerr(a, "invalid bit definition");
        else {
            v.value = v.value * 8 + bit;
            bitsym = true;
        }
    }
    AsmSymbol* s = labelsymbol(a, label);
    if (s->iflags & SI_REGISTER) {
        asmerr(a, "bad symbol name: " + s->name);
        return;
    }
    // A set symbol must be absolute. It may be set again and again, but cannot take over a name
    // defined by equ or as a label, or a command-line or register name.
    if (isset) {
        if (!v.absolute()) {
            asmerr(a, "relocatable expression not allowed");
            return;
        }
        if (((s->flags & SYM_DEFINED) && !(s->iflags & SI_SET)) || (s->iflags & (SI_CMDLINE | SI_REGISTER))) {
            reporterr(a, "symbol " + s->name + " multiply defined", true);
            return;
        }
        defineequ(a, s, v, true);
        return;
    }
    // An equ may not reuse a set symbol. multiplydefined reports its own case, so only the set
    // case is reported here.
    if ((s->iflags & SI_SET) || multiplydefined(a, s)) {
        if (s->iflags & SI_SET) reporterr(a, "symbol " + s->name + " multiply defined", true);
        return;
    }
    defineequ(a, s, v, false);
    if (bitsym) s->iflags |= SI_BITSYM;
}

// Handles #define NAME [expr]. Without an expression the value is 1. The name is looked up
// directly instead of through the line's label memo.
void dodefine(Assembler& a, const OpcodeEntry&, std::string_view) {
    std::string name = scanname(a);
    if (name.empty()) {
        asmerr(a, "missing label");
        return;
    }
    a.afterdefine = true;
    AsmValue v;
    v.value = 1;
    if (!atend(a)) getexpr(a, v);
    AsmSymbol* s = a.syms.find(name);
    if (s->iflags & SI_REGISTER) {
        asmerr(a, "bad symbol name: " + name);
        return;
    }
    if ((s->iflags & SI_SET) || multiplydefined(a, s)) return;
    defineequ(a, s, v, false);
}

// The label becomes a text literal holding the string. In the first pass, a name that is already
// defined or already referenced is refused, so a literal must come before its first use. In later
// passes a register name is skipped without a second message.
void dolit(Assembler& a, const OpcodeEntry&, std::string_view label) {
    std::string text;
    if (!getstring(a, text)) {
        asmerr(a, "bad literal definition");
        return;
    }
    AsmSymbol* s = a.syms.find(label);
    if (a.pass == 0 && (s->flags & (SYM_DEFINED | SYM_REFERENCED) || (s->iflags & SI_REGISTER))) {
        reporterr(a, "symbol " + s->name + " multiply defined", true);
        return;
    }
    if (s->iflags & SI_REGISTER) return;
    s->iflags |= SI_LITERAL;
    s->text = text;
    s->flags |= SYM_DEFINED | SYM_ABSOLUTE;
    recorddef(a, s);
}

// Handles a comma-separated list of names, each made public. For a name not yet defined, the row
// value picks the flags it gets: 1 zero page, 3 the long and code bits of the default attributes,
// 4 long plus the default code bit, 5 bit, 6 bit and zero page. Other values add nothing. Names
// already defined keep their flags.
void doxdef(Assembler& a, const OpcodeEntry& e, std::string_view) {
    do {
        std::string name = scanname(a);
        if (name.empty()) {
            asmerr(a, "missing label");
            return;
        }
        AsmSymbol* s = a.syms.find(name);
        if (s->iflags & (SI_REGISTER | SI_LOCAL)) {
            asmerr(a, "bad symbol name: " + name);
        } else {
            s->flags |= SYM_PUBLIC;
            if (!(s->flags & SYM_DEFINED)) {
                uint8_t def = a.defattr;
                switch (e.value) {
                case 1: s->flags |= SYM_ZPAGE; break;
                case 3: s->flags |= static_cast<uint8_t>(def & (SA_LONG | SA_CODE)); break;
                case 4: s->flags |= static_cast<uint8_t>(SYM_LONG | (def & SA_CODE)); break;
                case 5: s->flags |= SYM_BIT; break;
                case 6: s->flags |= SYM_BIT | SYM_ZPAGE; break;
                default: break;
                }
            }
        }
        asmskip(a);
        if (curc(a) != ',') break;
        advance(a);
    } while (true);
}

// Opens a new block, so local labels after this line are new symbols; labelsymbol compares the
// block number.
void dolocal(Assembler& a, const OpcodeEntry&, std::string_view) { a.syms.block++; }

// bsct (row value 1) switches to .bsct and takes no operand. Otherwise the named section must
// already exist. With -x and a nonzero current line, debug ranges are closed before the switch and
// reopened after it.
void doswitch(Assembler& a, const OpcodeEntry& e, std::string_view) {
    std::string name = e.value == 1 ? ".bsct" : scanname(a);
    if (name.empty()) {
        asmerr(a, "missing label");
        return;
    }
    AsmSection* s = findsect(a, name);
    if (!s) {
        asmerr(a, "symbol " + name + " not defined");
        return;
    }
    bool ranges = a.opt.x && curline(a) != 0;
    if (ranges) debugend(a);
    selectsect(a, s);
    if (ranges) debugstart(a);
}

// Opens a new absolute scratch section at the given origin. beforeoffset keeps the section in use
// before the first offset directive, so several offsets in a row do not lose it.
void dooffset(Assembler& a, const OpcodeEntry&, std::string_view) {
    bool ok;
    uint32_t origin = getabs(a, ok);
    AsmSection* prev = a.offsetsect ? a.beforeoffset : a.cur;
    a.offsetsect = std::make_unique<AsmSection>();
    a.offsetsect->attr = SA_ABS;
    a.offsetsect->origin = origin;
    a.beforeoffset = prev;
    a.cur = a.offsetsect.get();
}

// In BSS and offset sections only the location moves, and any nonzero count marks the section as
// having content. Elsewhere n copies of the fill byte are emitted.
void fill(Assembler& a, uint32_t n, uint32_t byte) {
    if (n > kMaxFill) {
        asmerr(a, "value too large");
        return;
    }
    AsmSection* s = a.cur;
    if ((s->attr & SA_BSS) || s == a.offsetsect.get()) {
        s->loc += n;
        if (n) s->iflags |= SCI_CONTENT;
        return;
    }
    for (uint32_t i = 0; i < n; i++) emitbyte(a, byte);
}

// In an absolute section, the first org before any byte sets the origin. A later org pads from the
// origin: with origin 0x1000, location 0x10 and org 0x1100, the target is 0x100 and 0xF0 fill
// bytes are emitted. In other sections the address is an offset from the section start, and moving
// backwards is refused.
void doorg(Assembler& a, const OpcodeEntry&, std::string_view) {
    bool ok;
    uint32_t addr = getabs(a, ok);
    leaveoffset(a);
    if (!ok) return;
    AsmSection* s = a.cur;
    uint32_t target = addr;
    if (s->attr & SA_ABS) {
        if (!s->orgset && s->loc == 0) {
            s->orgset = true;
            s->origin = addr;
            return;
        }
        s->orgset = true;
        target = addr - s->origin;
    }
    if (target < s->loc) {
        asmerr(a, "cannot move back current pc");
        return;
    }
    fill(a, target - s->loc, static_cast<uint32_t>(a.opt.f));
}

// save (row value 0) pushes the current section; restore (row value 1) pops it and switches back
// to it.
void dosave(Assembler& a, const OpcodeEntry& e, std::string_view) {
    leaveoffset(a);
    if (e.value == 0) {
        a.savestack.push_back(a.cur);
        return;
    }
    if (a.savestack.empty()) {
        asmerr(a, "missing save directive");
        return;
    }
    bool ranges = a.opt.x;
    if (ranges) debugend(a);
    selectsect(a, a.savestack.back());
    a.savestack.pop_back();
    if (ranges) debugstart(a);
}

// Only "on" is accepted. "off" and any other word are errors.
void dovle(Assembler& a, const OpcodeEntry&, std::string_view) {
    std::string w = scanname(a);
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (w == "on") return;
    if (w == "off") asmerr(a, "cannot disable VLE mode");
    else asmerr(a, "syntax error");
}

// Adds the bytes just emitted to the size of the most recent label. deflabel resets that size to
// 0.
void datasize(Assembler& a, uint32_t bytes) {
    if (a.lastlabel) a.lastlabel->datasize += bytes;
}

// A byte's value: from -256 to 255, or one that takes a byte of a relocatable
// value (the high() marks); -m sources truncate any value silently.
bool fitsbyte(const Assembler& a, const AsmValue& v) {
    int32_t sv = static_cast<int32_t>(v.value);
    bool marked = v.kind == 2 || (v.kind & 0xC0);
    return a.opt.m || marked || (sv >= -256 && sv <= 255);
}

// The row value gives the item size: 1, 2 or 4. A string standing alone, followed by a comma or
// the line's end, is emitted as bytes. For dc.w or dc.l with a string at least one item long, the
// location is first aligned to the item size and then padded so the string ends aligned. For
// example, dc.w "abc" emits one pad byte and then three bytes.
void dodc(Assembler& a, const OpcodeEntry& e, std::string_view) {
    leaveoffset(a);
    int size = e.value;
    uint32_t start = a.cur->loc;
    do {
        int t = gettoken(a);
        if (t == T_STRING) {
            std::string s = a.tokstr;
            int t2 = gettoken(a);
            ungettoken(a, t2);
            if (t2 == T_COMMA || t2 == T_EOL) {
                if (size > 1 && s.size() >= static_cast<size_t>(size)) {
                    while (here(a) % static_cast<uint32_t>(size)) emitbyte(a, static_cast<uint32_t>(a.opt.f));
                    for (size_t k = s.size(); k % static_cast<size_t>(size); k++) emitbyte(a, static_cast<uint32_t>(a.opt.f));
                }
                for (char c : s) emitbyte(a, static_cast<unsigned char>(c));
                t = gettoken(a);
                if (t != T_COMMA) {
                    ungettoken(a, t);
                    break;
                }
                continue;
            }
            // A string followed by something else starts an expression. It is put back, with its
            // text, in front of the token read after it, because reading that token may have
            // overwritten the token text.
            a.tokstr = s;
            a.backtokens.pop_back();
            ungettoken(a, t2);
            ungettoken(a, T_STRING);
        } else {
            ungettoken(a, t);
        }
        AsmValue v;
        getexpr(a, v);
        if (size == 1) {
            if (!fitsbyte(a, v)) asmerr(a, "value too large");
            emitwordrel(a, v, true);
        } else if (size == 2) {
            emitwordrel(a, v, false);
        } else {
            emitlong(a, v);
        }
        t = gettoken(a);
        if (t != T_COMMA) {
            ungettoken(a, t);
            break;
        }
    } while (true);
    datasize(a, a.cur->loc - start);
}

// Handles count,value. A negative count, or one above the limit, is reported and then emits
// nothing. The byte form needs one absolute value that fits a byte; the word and long forms may
// carry a relocatable value in each item.
void dodcb(Assembler& a, const OpcodeEntry& e, std::string_view) {
    leaveoffset(a);
    bool ok;
    uint32_t count = getabs(a, ok);
    if (static_cast<int32_t>(count) < 0 || count > kMaxFill) {
        asmerr(a, "value too large");
        count = 0;
    }
    needtoken(a, T_COMMA);
    AsmValue v;
    getexpr(a, v);
    // the byte form repeats one absolute byte
    if (e.value == 1 && (!v.absolute() || !fitsbyte(a, v))) asmerr(a, "bad relocatable expression");
    uint32_t start = a.cur->loc;
    for (uint32_t i = 0; i < count; i++) {
        if (e.value == 1) emitbyte(a, v.value);
        else if (e.value == 2) emitwordrel(a, v, false);
        else emitlong(a, v);
    }
    datasize(a, a.cur->loc - start);
}

// The row value is a shift: ds.b 0, ds.w 1, ds.l 2. So ds.l 10 reserves 40 bytes. A count of 0 is
// allowed only under -m. There is no leaveoffset here, so inside an offset section this only
// advances the location.
void dods(Assembler& a, const OpcodeEntry& e, std::string_view) {
    bool ok;
    uint32_t count = getabs(a, ok);
    int32_t sc = static_cast<int32_t>(count);
    if (sc < (a.opt.m ? 0 : 1)) {
        asmerr(a, "illegal size");
        return;
    }
    uint64_t bytes = static_cast<uint64_t>(count) << e.value;
    if (bytes > kMaxFill) {
        asmerr(a, "value too large");
        return;
    }
    uint32_t start = a.cur->loc;
    fill(a, static_cast<uint32_t>(bytes), static_cast<uint32_t>(a.opt.f));
    datasize(a, a.cur->loc - start);
}

// even (row value 0) aligns to 2. align n[,fill] aligns to any positive n, not only a power of
// two, by taking the remainder of the location. For example, at 0x103 with align 4 the remainder
// is 3, so 1 byte is filled. A fill value from -256 to 255 keeps its low 8 bits.
void doalign(Assembler& a, const OpcodeEntry& e, std::string_view) {
    leaveoffset(a);
    uint32_t n = 2;
    uint32_t byte = static_cast<uint32_t>(a.opt.f);
    bool ok = true;
    if (e.value == 1) {
        n = getabs(a, ok);
        if (static_cast<int32_t>(n) <= 0) {
            asmerr(a, "illegal alignment");
            return;
        }
        int t = gettoken(a);
        if (t == T_COMMA) {
            AsmValue v;
            getexpr(a, v);
            int32_t sv = static_cast<int32_t>(v.value);
            if (!v.absolute() || sv < -256 || sv > 255) asmerr(a, "illegal fill value");
            byte = v.value & 0xFF;
        } else {
            ungettoken(a, t);
        }
    }
    uint32_t rem = here(a) % n;
    if (rem) fill(a, n - rem, byte);
}

// Extra text after the file name is reported, but the file is still opened. The block number is
// raised first, so local labels do not carry into the included file.
void doinclude(Assembler& a, const OpcodeEntry&, std::string_view) {
    std::string name;
    if (!getstring(a, name)) {
        asmerr(a, "bad file name");
        return;
    }
    if (!atend(a)) asmerr(a, "bad comment delimiter");
    a.syms.block++;
    printerr(a);
    opensrc(a, name);
}

// Searching from the innermost reader, marks the nearest reader whose kind is 'F' as ended.
void doend(Assembler& a, const OpcodeEntry&, std::string_view) {
    for (auto it = a.readers.rbegin(); it != a.readers.rend(); ++it)
        if (it->kind == 'F') {
            it->ended = true;
            break;
        }
}

void doline(Assembler& a, const OpcodeEntry& e, std::string_view) {
    std::string file;
    AsmValue v;
    if (e.value == 1) {
        getexpr(a, v);
        if (!getstring(a, file)) file = curfile(a);
    } else {
        if (atend(a)) {
            a.ovfile.clear();
            a.overriding = false;
            return;
        }
        if (!getstring(a, file) || !needtoken(a, T_COMMA)) {
            asmerr(a, "syntax error");
            return;
        }
        if (atend(a)) {
            asmerr(a, "syntax error");
            return;
        }
        getexpr(a, v);
    }
    if (!v.absolute()) {
        asmerr(a, "relocatable expression not allowed");
        return;
    }
    printerr(a);
    a.ovfile = file;
    a.overriding = true;
    a.ovbase = a.globline + 1 - static_cast<int32_t>(v.value);
}

// The string must end in a colon followed only by digits and '-'. The last colon splits it, so
// "a.c:12-15" lists file "a.c" with "12-15".
void dosource(Assembler& a, const OpcodeEntry&, std::string_view) {
    std::string s;
    if (!getstring(a, s)) {
        asmerr(a, "missing string");
        return;
    }
    size_t colon = s.rfind(':');
    if (colon == std::string::npos || colon + 1 >= s.size()) {
        asmerr(a, "bad .source directive");
        return;
    }
    for (size_t i = colon + 1; i < s.size(); i++)
        if (!((s[i] >= '0' && s[i] <= '9') || s[i] == '-')) {
            asmerr(a, "bad .source directive");
            return;
        }
    if (a.listing) lstsource(a, s.substr(0, colon), s.substr(colon + 1));
}

void dobase(Assembler& a, const OpcodeEntry&, std::string_view) {
    // the new base is written in decimal, or with its own radix
    int old = a.base;
    // The old base is restored before checking the value, so an invalid base leaves the radix as
    // it was.
    a.base = 10;
    bool ok;
    uint32_t b = getabs(a, ok);
    a.base = old;
    if (!ok) return;
    if (b == 2 || b == 8 || b == 10 || b == 16) a.base = static_cast<int>(b);
    else asmerr(a, "invalid base");
}

// A string alone on the line becomes the error text. Anything else is read as an expression and
// reported as "fail" followed by its signed value.
void dofail(Assembler& a, const OpcodeEntry&, std::string_view) {
    std::string s;
    if (getstring(a, s)) {
        int t = gettoken(a);
        ungettoken(a, t);
        if (t == T_EOL) {
            asmerr(a, s);
            return;
        }
        // a character constant that starts an expression
        a.backtokens.pop_back();
        ungettoken(a, t);
        a.tokstr = s;
        ungettoken(a, T_STRING);
    }
    AsmValue v;
    getexpr(a, v);
    asmerr(a, "fail " + std::to_string(static_cast<int32_t>(v.value)));
}

void domessg(Assembler& a, const OpcodeEntry&, std::string_view) {
    std::string s;
    if (!getstring(a, s)) {
        asmerr(a, "syntax error");
        return;
    }
    // Printed only in the first pass, so the message appears once however many passes run.
    if (a.pass == 0) putstdout(a, s + "\n");
}

void doinfo(Assembler& a, const OpcodeEntry&, std::string_view) {
    std::string s;
    if (getstring(a, s)) {
        addinfo(a, s);
        return;
    }
    // With no operand, a single NUL byte is added as the information string.
    if (atend(a)) addinfo(a, std::string_view("\0", 1));
    else asmerr(a, "syntax error");
}

// The rest of the line is skipped, so the operands are ignored.
void dotabs(Assembler& a, const OpcodeEntry&, std::string_view) {
    while (curc(a)) advance(a);
}

// One row of the directive table. The same handler serves a whole family of directives, and the
// value tells the members apart.
struct DirectiveRow {
    const char* name;
    DirectiveHandler handler;
    int value;
    uint8_t flags;  // besides OP_DIRECTIVE
};

// One-letter names for the row flags, used only to keep the table below narrow.
constexpr uint8_t L = OP_LABEL, C = OP_LISTCTL, F = OP_FALSECOND, B = OP_ENDBODY, D = OP_DEBUG;

// name        handler         value flags
const DirectiveRow kDirectives[] = {
    {"equ", doequ, 0, L},          {"set", doequ, 1, L},          {"#define", dodefine, 0, 0},
    {"lit", dolit, 0, L},          {"xdef", doxdef, 0, 0},        {"xref", doxdef, 3, 0},
    {"xref.b", doxdef, 1, 0},      {"xrefb", doxdef, 1, 0},       {"xref.w", doxdef, 2, 0},
    {"xref.l", doxdef, 4, 0},      {"xbit", doxdef, 5, 0},        {"xbit.w", doxdef, 5, 0},
    {"xbit.b", doxdef, 6, 0},      {"local", dolocal, 0, 0},      {"section", dosection, 0, 0},
    {"switch", doswitch, 0, 0},    {"bsct", doswitch, 1, 0},      {"offset", dooffset, 0, 0},
    {"org", doorg, 0, 0},          {"save", dosave, 0, 0},        {"restore", dosave, 1, 0},
    {"dc", dodc, 1, 0},            {"dc.b", dodc, 1, 0},          {"fcb", dodc, 1, 0},
    {"fcc", dodc, 1, 0},           {"dc.w", dodc, 2, 0},          {"fdb", dodc, 2, 0},
    {"dc.l", dodc, 4, 0},          {"dcb", dodcb, 1, 0},          {"dcb.b", dodcb, 1, 0},
    {"dcb.w", dodcb, 2, 0},        {"dcb.l", dodcb, 4, 0},        {"ds", dods, 0, 0},
    {"ds.b", dods, 0, 0},          {"rmb", dods, 0, 0},           {"ds.w", dods, 1, 0},
    {"ds.l", dods, 2, 0},          {"align", doalign, 1, 0},      {"even", doalign, 0, 0},
    {"include", doinclude, 0, C},  {"#include", doinclude, 0, C}, {"end", doend, 0, 0},
    {"#line", doline, 1, C},       {".sfile", doline, 0, C},      {".source", dosource, 0, 0},
    {"base", dobase, 0, 0},        {"fail", dofail, 0, 0},        {"#error", dofail, 0, 0},
    {"messg", domessg, 0, 0},      {".info", doinfo, 0, C},       {"funa", dofuna, 0, C},
    {"macro", macrodirective, 0, L}, {"endm", macrodirective, 1, B}, {"mexit", macrodirective, 2, C},
    {"repeat", macrodirective, 3, C}, {"repeatl", macrodirective, 4, C}, {"irp", macrodirective, 4, C},
    {"endr", macrodirective, 5, B}, {"rexit", macrodirective, 6, C},
    {"if", conddirective, 0, F},   {"ifne", conddirective, 0, F}, {"ifeq", conddirective, 1, F},
    {"iflt", conddirective, 2, F}, {"ifle", conddirective, 3, F}, {"ifgt", conddirective, 4, F},
    {"ifge", conddirective, 5, F}, {"ifc", conddirective, 6, F},  {"ifnc", conddirective, 7, F},
    {"ifdef", conddirective, 8, F}, {"ifndef", conddirective, 9, F}, {"#if", conddirective, 0, F},
    {"#ifdef", conddirective, 8, F}, {"#ifndef", conddirective, 9, F}, {"else", conddirective, 20, F},
    {"elsec", conddirective, 20, F}, {"#else", conddirective, 20, F}, {"endif", conddirective, 21, F},
    {"endc", conddirective, 21, F}, {"#endif", conddirective, 21, F},
    {"list", listdirective, 0, C}, {"nol", listdirective, 1, C},  {"nolist", listdirective, 1, C},
    {"clist", listdirective, 10, 0}, {"dlist", listdirective, 11, 0}, {"mlist", listdirective, 12, C},
    {"page", listdirective, 20, C}, {"nopage", listdirective, 20, C}, {"plen", listdirective, 21, C},
    {"spc", listdirective, 22, C}, {"title", listdirective, 23, C}, {"ttl", listdirective, 23, C},
    {"subttl", listdirective, 24, C}, {"tabs", dotabs, 0, 0},
    {".dcall", dodebug, 0, D},     {".dentry", dodebug, 1, D},    {".dtable", dodebug, 2, D},
    {".dquit", dodebug, 4, D},     {".dline", dodebug, 8, D},     {".dendfn", dodebug, 16, D},
    {".dstart", dodebug, 32, D},   {".dfile", dodebug, 64, D},    {".dstring", dodebug, 65, D},
    {".dopt", dodebug, 128, D},
};

// Three spellings are tried. A name ending in "." plus one letter is taken whole if it is a
// directive; otherwise its base, as an instruction or macro, gets that size letter, and an
// instruction base also counts as record form. A trailing "." means record form, and a base ending
// in 'o' may add the overflow mark. A plain name ending in 'o' that is not found is tried without
// the 'o', but only as an instruction.
const OpcodeEntry* lookupopcode(Assembler& a, std::string_view name) {
    // The marks are cleared first because findopcode copies whatever this leaves into the line
    // memo.
    a.sizeletter = 0;
    a.recmark = a.ovmark = false;
    if (name.size() >= 3 && name[name.size() - 2] == '.') {
        const OpcodeEntry* full = a.ops.find(name, a.skipoverride);
        if (full && (full->flags & OP_DIRECTIVE)) return full;
        const OpcodeEntry* e = a.ops.find(name.substr(0, name.size() - 2), a.skipoverride);
        // a directive's sized forms are directives of their own: ds.d is not ds
        if (e && !(e->flags & OP_DIRECTIVE)) {
            a.sizeletter = name.back();
            if (e->flags & OP_INSN) a.recmark = true;
            return e;
        }
        return full;
    }
    if (name.size() >= 2 && name.back() == '.') {
        std::string_view base = name.substr(0, name.size() - 1);
        a.recmark = true;
        if (const OpcodeEntry* e = a.ops.find(base, a.skipoverride)) return e;
        // For example, "addo." first looks up "addo"; if that is absent, it looks up "add" with
        // both the record and overflow marks set.
        if (base.size() >= 2 && base.back() == 'o') {
            a.ovmark = true;
            return a.ops.find(base.substr(0, base.size() - 1), a.skipoverride);
        }
        return nullptr;
    }
    if (const OpcodeEntry* e = a.ops.find(name, a.skipoverride)) return e;
    if (name.size() >= 2 && name.back() == 'o') {
        const OpcodeEntry* e = a.ops.find(name.substr(0, name.size() - 1), a.skipoverride);
        if (e && (e->flags & OP_INSN)) {
            a.ovmark = true;
            return e;
        }
    }
    return nullptr;
}

}  // namespace

// Each row is added with OP_DIRECTIVE plus its own flags. vle is added with no extra flags.
void registerdirectives(Assembler& a) {
    for (const auto& row : kDirectives)
        a.ops.add(row.name, static_cast<uint8_t>(OP_DIRECTIVE | row.flags), row.value, row.handler);
    a.ops.add("vle", OP_DIRECTIVE, 0, dovle);
}

// The memo holds the symbol id plus 1, with 0 meaning none, and the id is range-checked before
// use. The cached symbol is used only if its name matches and, for a local label, it belongs to
// the current block. Otherwise the name is looked up and the memo is refilled.
AsmSymbol* labelsymbol(Assembler& a, std::string_view name) {
    LineMemo* m = a.labelmemo;
    if (m && m->labelsym && m->labelsym <= a.syms.store.size()) {
        AsmSymbol* s = a.syms.store[m->labelsym - 1];
        // the same name, and for a local label the same block
        if (s->name == name && (!(s->iflags & SI_LOCAL) || s->block == a.syms.block)) return s;
    }
    AsmSymbol* s = a.syms.find(name);
    if (m) m->labelsym = s->id + 1;
    return s;
}

// The label takes the current location and the section's attribute bits. It drops any alias or set
// mark, and any previous size.
void deflabel(Assembler& a, std::string_view name) {
    AsmSymbol* s = labelsymbol(a, name);
    if (s->iflags & SI_REGISTER) {
        asmerr(a, "bad symbol name: " + s->name);
        return;
    }
    // A refused definition leaves the symbol untouched.
    if (multiplydefined(a, s)) return;
    bool wasdefined = s->flags & SYM_DEFINED;
    uint32_t oldvalue = s->value;
    uint16_t oldsect = s->section, oldhome = s->home;
    s->iflags &= static_cast<uint16_t>(~(SI_ALIAS | SI_SET));
    s->alias = nullptr;
    recorddef(a, s);
    s->flags = static_cast<uint8_t>((s->flags & (SYM_REFERENCED | SYM_PUBLIC)) | SYM_DEFINED |
                                    sectionbits(a.cur->attr));
    // With the mi option, every label is made public.
    if (a.opt.mi) s->flags |= SYM_PUBLIC;
    // A label that is not local, and whose name is not '.' followed by a digit (such as ".5"),
    // opens a new block. This ends the scope of the local labels before it.
    if (!(s->iflags & SI_LOCAL) && !(name.size() > 1 && name[0] == '.' && name[1] >= '0' && name[1] <= '9'))
        a.syms.block++;
    if (inabs(a)) {
        s->flags |= SYM_ABSOLUTE;
        s->section = 0;
    } else {
        s->section = static_cast<uint16_t>(a.cur->index);
    }
    if (a.cur->iflags & SCI_DEBUG) s->iflags |= SI_DEBUGSECT;
    s->value = here(a);
    s->datasize = 0;
    s->home = static_cast<uint16_t>(a.cur->index);
    // When a label stays in the same section, shift records how far it moved since its last
    // definition. For example, 0x40 moving to 0x44 gives a shift of 4.
    if (wasdefined && oldhome == s->home) a.cur->shift = s->value - oldvalue;
    noticechange(a, wasdefined && (oldvalue != s->value || oldsect != s->section));
    a.lastlabel = s;
    if (a.listing) lstlabel(a);
}

// The opcode entry of a line, remembered while the opcode table stays as it was.
static const OpcodeEntry* findopcode(Assembler& a, std::string_view opname, LineMemo* memo) {
    // The memo is reused only while the opcode table's generation matches the one stored and
    // overrides are not being skipped. It also keeps a failed lookup, as entry 0.
    if (memo && !a.skipoverride && (memo->state & MEMO_ENTRY) && memo->generation == a.ops.generation) {
        a.sizeletter = static_cast<char>(memo->sizeletter);
        a.recmark = (memo->state & MEMO_RECMARK) != 0;
        a.ovmark = (memo->state & MEMO_OVMARK) != 0;
        return memo->entry ? a.ops.store[memo->entry - 1].get() : nullptr;
    }
    const OpcodeEntry* e = lookupopcode(a, opname);
    if (memo && !a.skipoverride) {
        uint32_t id = e ? e->id + 1 : 0;
        // A different entry makes the remembered encoding stale. asminsn replays bits only while
        // insnsize is nonzero, so clearing it forces a fresh encode.
        if (memo->entry != id) memo->insnsize = 0;
        memo->entry = id;
        memo->generation = a.ops.generation;
        memo->sizeletter = static_cast<uint8_t>(a.sizeletter);
        memo->state = static_cast<uint8_t>((memo->state & (MEMO_HEAD | MEMO_NOHEAD)) | MEMO_ENTRY |
                                           (a.recmark ? MEMO_RECMARK : 0) | (a.ovmark ? MEMO_OVMARK : 0));
    }
    return e;
}

void asmline(Assembler& a, const std::string& text) {
    LineMemo* memo = a.linememo;
    // The memo is taken off the assembler so that only this line uses it. A line of 0xFFFF
    // characters or more cannot use one, since positions are kept in 16 bits, and neither can any
    // line under -m.
    a.linememo = nullptr;
    a.labelmemo = nullptr;
    if (&text != &a.line) a.line = text;
    a.pos = 0;
    resettokens(a);
    if (a.line.size() >= 0xFFFF || a.opt.m) memo = nullptr;
    a.exprdepth = 0;
    a.afterdefine = false;
    a.dotnames = true;
    a.sizeletter = 0;
    a.recmark = a.ovmark = false;
    lstbegin(a);
    // With the vername option, a line starting with '&' is handed to verilogline, but only when
    // the line is being assembled and no macro or repeat body is being recorded.
    if (a.opt.vername && !text.empty() && text[0] == '&') {
        if (assembling(a) && !a.recmacro && !a.recrepeat) verilogline(a, text.substr(1));
        lstline(a);
        return;
    }
    if (a.opt.m && !text.empty() && text[0] == '*') {
        lstline(a);
        return;
    }
    bool recording = a.recmacro || a.recrepeat;
    // Lines recorded into a macro or repeat body are only stored, so they get no memo.
    if (recording) memo = nullptr;
    a.labelmemo = memo;
    std::string_view label, opname;
    std::string labelbuf, opbuf;  // names not as the line spells them
    // A memo head replays the split found in an earlier pass. For "  loop: add r3,r4" it holds
    // label length 4, opcode length 3 and an end position of 11, so the opcode is the 3 characters
    // from position 8.
    if (memo && (memo->state & MEMO_HEAD)) {
        std::string_view line = a.line;
        // the first name starts the line after its blanks; an opcode after a
        // label ends where the scan stopped
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) start = line.size();
        label = line.substr(start, memo->labellen);
        opname = line.substr(memo->labellen ? memo->after - memo->oplen : start, memo->oplen);
        a.pos = memo->after;
    } else {
        uint32_t errs = a.errcalls;
        asmskip(a);
        size_t start = a.pos, oppos = 0;
        // A memo head is tried only if an earlier attempt on this line did not fail.
        bool simple = memo && !(memo->state & MEMO_NOHEAD);
        char c = curc(a);
        // A leading '#' or '-' is kept as part of the opcode name, as in #include. A name spelled
        // this way is not a plain slice of the line, so no memo head is kept.
        if (c == '#' || c == '-') {
            advance(a);
            opbuf = std::string(1, c) + scanname(a);
            opname = opbuf;
            simple = false;
        } else {
            std::string namebuf;
            std::string_view name;
            if (!scanview(a, name)) {
                namebuf = scanname(a);
                name = namebuf;
            }
            // A line with no name is a comment or blank line. Any other text on it is reported
            // unless the line is skipped or being recorded.
            if (name.empty()) {
                if (!atend(a) && assembling(a) && !recording) asmerr(a, "bad comment delimiter");
                bool macrobody = a.recmacro;
                if (recording) storebody(a, nullptr, text);
                if (!recording || macrobody) lstline(a);
                printerr(a);
                return;
            }
            size_t nameend = a.pos;
            asmskip(a);
            if (curc(a) == ':') {
                advance(a);
                label = std::string_view(a.line).substr(start, nameend - start);
                // With the mi option, a label written with a colon is made public as it is read.
                if (a.opt.mi && assembling(a) && !recording) a.syms.find(name)->flags |= SYM_PUBLIC;
            } else if (start == 0 && iscolumn0label(a, text)) {
                label = std::string_view(a.line).substr(start, nameend - start);
            } else {
                opname = std::string_view(a.line).substr(start, nameend - start);
                oppos = start;
            }
            // a name scanned from the line is the line's text unless it was cut short
            if (name.size() != nameend - start) {
                std::string& buf = label.empty() ? opbuf : labelbuf;
                buf = std::string(name);
                (label.empty() ? opname : label) = buf;
                simple = false;
            }
            if (!label.empty()) {
                asmskip(a);
                if (curc(a) == '#') {
                    advance(a);
                    opbuf = "#" + scanname(a);
                    opname = opbuf;
                    simple = false;
                } else {
                    oppos = a.pos;
                    if (!scanview(a, opname)) {
                        opbuf = scanname(a);
                        opname = opbuf;
                        if (opbuf.size() == a.pos - oppos) opname = std::string_view(a.line).substr(oppos, opbuf.size());
                        else simple = false;
                    }
                }
            }
        }
        // A memo head is kept only if scanning reported no error, both lengths fit in a byte, and
        // the opcode lies in the line exactly where the replay will cut it.
        if (simple && a.errcalls == errs && label.size() <= 0xFF && opname.size() <= 0xFF &&
            oppos == (label.empty() ? start : a.pos - opname.size())) {
            memo->labellen = static_cast<uint8_t>(label.size());
            memo->oplen = static_cast<uint8_t>(opname.size());
            memo->after = static_cast<uint16_t>(a.pos);
            memo->state |= MEMO_HEAD;
        } else if (memo) {
            // Marks the line so that later passes do not try again to build a memo head.
            memo->state |= MEMO_NOHEAD;
        }
    }
    const OpcodeEntry* e = opname.empty() ? nullptr : findopcode(a, opname, memo);
    // Token recording with the memo starts only for lines that are assembled, not for recorded
    // bodies.
    if (!recording) starttokens(a, memo);
    if (recording) {
        // macro bodies are listed as written; repeat bodies only as expanded
        bool macrobody = a.recmacro;
        storebody(a, e, text);
        if (macrobody) lstline(a);
        printerr(a);
        return;
    }
    // For an unknown opcode the label is still defined.
    if (!opname.empty() && !e) {
        if (assembling(a)) reporterr(a, "unknown instruction " + std::string(opname), true);
        if (assembling(a) && !label.empty()) deflabel(a, label);
        lstline(a);
        printerr(a);
        return;
    }
    // In a false conditional branch, only the conditional directives run, so if/else/endif nesting
    // is still followed.
    if (!assembling(a)) {
        if (e && (e->flags & OP_FALSECOND)) e->handler(a, *e, label);
        lstfalse(a);
        printerr(a);
        return;
    }
    // Directives flagged OP_LABEL, and section, read the label themselves; every other line
    // defines it here first.
    bool takeslabel = e && ((e->flags & OP_LABEL) || e->handler == dosection);
    if (!label.empty() && !takeslabel) deflabel(a, label);
    if (e) {
        if ((e->flags & OP_LABEL) && label.empty()) {
            asmerr(a, "missing label");
        } else if (e->flags & OP_MACRO) {
            callmacro(a, *e);
        } else if (e->flags & OP_INSN) {
            // An instruction first leaves any offset section and, under -x, records its debug line
            // before it is encoded.
            leaveoffset(a);
            if (a.opt.x) debugline(a);
            asminsn(a, *e);
        } else {
            e->handler(a, *e, label);
        }
        // Text left over after the handler is reported, except after a macro call, whose operands
        // the call itself handles.
        if (!(e->flags & OP_MACRO) && !lineend(a)) asmerr(a, "bad comment delimiter");
    }
    // The line is left out of the listing when it is list control, when it is a conditional while
    // clist is off, or when it is debug information while dlist is off.
    if (e && ((e->flags & OP_LISTCTL) || ((e->flags & OP_FALSECOND) && !a.clist) || ((e->flags & OP_DEBUG) && !a.dlist)))
        lstskip(a);
    lstline(a);
    printerr(a);
}

}  // namespace as
