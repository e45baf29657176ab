// The writer of the generated assembly text: putasm with its compact format
// notation, the output buffer, the sections and the run-time helper list.
//
// putasm reads a format byte by byte through one state machine whose state
// (comment, verbatim, name-kind skipping, a pending register byte or '%',
// an open debug string, raw mode) survives from one call to the next, and
// an argument text of %p goes through the same machine. So a verbatim run
// may start in an argument and end in the format, and a '%' at the end of a
// format takes its conversion character from the next call. Formats and
// argument texts end at a NUL byte, as code text read from the store does.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "generator/gen.h"
#include "toollib/options.h"

namespace cg {

namespace {

// Version text of the generator, written by putheading into the heading comment and by geninfo
// into the second tool line of the .info block.
constexpr const char* kVersion = "V4.3.6";
constexpr const char* kDate = "02 Oct 2012";

// Mnemonic stems of the control bytes 0x08-0x1F.
constexpr const char* kStems[24] = {
    "", "", "ext", "mr", "", "clr", "cmp", "add", "sub", "adc", "sbc", "sraw",
    "srw", "slw", "mull", "divw", "and", "", "or", "xor", "inc", "dec", "neg", "not",
};

// Each byte goes straight to outbyte and never through the format machine, so '%', ';', '/' or ' '
// in this text are written as they are; writebytes is this same path.
void out(Gen& G, std::string_view s) {
    for (char c : s) outbyte(G, static_cast<unsigned char>(c));
}

// Hands out arguments in order; take gives null once all are used, so a conversion with no
// argument left reads zero or empty text instead of reading past the end.
struct ArgCursor {
    const AsmArg* next;
    const AsmArg* end;
    const AsmArg* take() { return next < end ? next++ : nullptr; }
};

// A missing argument or a text in a numeric slot yields 0, and the slot is still used up.
int32_t numarg(ArgCursor& a) {
    const AsmArg* p = a.take();
    return p && !p->istext ? p->num : 0;
}

// A number in a text slot yields an empty view, and the slot is still used up.
std::string_view textarg(ArgCursor& a) {
    const AsmArg* p = a.take();
    return p && p->istext ? p->text : std::string_view{};
}

// convert and feed call each other: %p, %S and %n run their text back through feed.
bool feed(Gen& G, std::string_view text, ArgCursor& args);

// A debug string; those that name the source file take its quote.
void opendebug(Gen& G, const char* directive, bool open, bool named) {
    // Named directives use the quote chosen for the source file name, and the rest use a double
    // quote. With open set, the next ';' of the format writes openquote before the newline. .dopt
    // leaves it unset, so its caller writes the closing quote itself, as putspacemap does after
    // ":0".
    char q = named ? G.w.namequote : '"';
    out(G, "\t");
    out(G, directive);
    out(G, "\t");
    outbyte(G, q);
    G.w.dstring = open;
    G.w.openquote = q;
}

// A conversion character after '%'. Returns false when an argument text
// ended at the mark "`".
bool convert(Gen& G, char c, ArgCursor& args) {
    Writer& w = G.w;
    switch (c) {
        case '%': outbyte(G, '%'); return true;
        case 'i': out(G, numtext16(numarg(args), -10)); return true;
        case 'u': out(G, numtext16(numarg(args), 10)); return true;
        case 'o': out(G, numtext16(numarg(args), 8)); return true;
        case 'l': out(G, numtext32(numarg(args), -10)); return true;
        // The label text is fed with an empty cursor, so a conversion inside it gets zero or empty
        // text and the outer arguments are left untouched.
        case 'n': {
            std::string t = labeltext(static_cast<uint32_t>(numarg(args)));
            ArgCursor none{nullptr, nullptr};
            return feed(G, t, none);
        }
        // The argument text shares the caller's cursor: a '%' inside it takes the next outer
        // argument, and a "`" in it stops the whole putasm call.
        case 'p': return feed(G, textarg(args), args);
        case '~': outbyte(G, '~'); return true;
        case 'E': opendebug(G, ".dentry", true, true); return true;
        case 'Y': putentryrecord(G); return true;
        case 'F': opendebug(G, ".dendfn", true, true); return true;
        case 'G': opendebug(G, ".dfile", true, true); return true;
        case 'I': opendebug(G, ".dline", true, true); return true;
        case 'J': opendebug(G, ".dstart", true, true); return true;
        case 'Q': opendebug(G, ".dquit", true, true); return true;
        case 'T': opendebug(G, ".dtable", true, true); return true;
        // The debug string is opened in double quotes with open set, so it is closed by the next
        // ';' the machine reads, which is usually the format's own.
        case 'S':
            opendebug(G, ".dstring", true, false);
            outbyte(G, '~');
            return feed(G, textarg(args), args);
        case 'O': opendebug(G, ".dopt", false, true); return true;
        // An unknown character writes '%' and is then read as an ordinary format byte, so "%z"
        // gives "%z" and "% " gives '%' and a tab.
        default: {
            outbyte(G, '%');
            char one[1] = {c};
            (void)w;
            return feed(G, std::string_view(one, 1), args);
        }
    }
}

// Runs text through the state machine; false when it met "`".
bool feed(Gen& G, std::string_view text, ArgCursor& args) {
    // The checks run in a fixed order (kind skipping, verbatim, register byte, pending '%',
    // ordinary byte), and all this state lives in G.w, so it carries across calls and across
    // argument texts.
    Writer& w = G.w;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A NUL ends the text with success, so nothing after a NUL inside a string is written.
        if (c == 0) return true;
        // After '<', quote bytes are dropped, then one '@', '^' or '!' is dropped as well. Any
        // other byte ends the skipping and is handled normally, so "<'@foo" writes "_foo".
        if (w.skipkind) {
            if (c == '\'') continue;
            w.skipkind = false;
            if (c == '@' || c == '^' || c == '!') continue;
        }
        // Between two 0x06 bytes every byte is copied unread, and kVerbatimBackquote becomes '`'.
        // So '%', ';', ' ' and the mark "`" lose their meaning there, though a NUL still ends the
        // text.
        if (w.verbatim) {
            if (c == 0x06)
                w.verbatim = false;
            else
                outbyte(G, c == static_cast<unsigned char>(kVerbatimBackquote) ? '`' : c);
            continue;
        }
        // The byte after 0x05 indexes regmap for 1 to 18 and is written in decimal after the 'r'.
        // For example 0x05 0x03 with regmap[3] of 31 gives "r31", while any other byte gives "r?".
        if (w.regpending) {
            w.regpending = false;
            out(G, c >= 1 && c <= 18 ? std::to_string(w.regmap[c]) : "?");
            continue;
        }
        if (w.percent) {
            w.percent = false;
            // A false result means a "`" met in an argument text, and it stops this text too.
            if (!convert(G, static_cast<char>(c), args)) return false;
            continue;
        }
        switch (c) {
            case 0x01:
            case 0x02:
            case 0x03:
            case 0x04: break;
            case 0x05:
                outbyte(G, 'r');
                w.regpending = true;
                break;
            case 0x06: w.verbatim = true; break;
            case 0x07: out(G, "\tbl\t"); break;
            // A space becomes a tab only outside comments and raw mode.
            case ' ': outbyte(G, (w.comment || w.raw) ? ' ' : '\t'); break;
            case '$': outbyte(G, '*'); break;
            case '%': w.percent = true; break;
            // The comment lasts until the next ';', which writes the newline and clears comment
            // mode.
            case '/':
                outbyte(G, ';');
                w.comment = true;
                break;
            case ';':
                // In raw mode ';' is written as itself and does not end the line, so raw text
                // keeps its own newlines.
                if (w.raw) {
                    outbyte(G, ';');
                    break;
                }
                if (w.dstring) {
                    outbyte(G, w.openquote);
                    w.dstring = false;
                }
                outbyte(G, '\n');
                w.comment = false;
                break;
            case '<':
                outbyte(G, '_');
                w.skipkind = true;
                break;
            case '>': outbyte(G, 'L'); break;
            // The mark stops the text, and putasm then returns 0; raw assembly text is ended this
            // way.
            case '`': return false;
            case '{': outbyte(G, '$'); break;
            case '}': outbyte(G, '/'); break;
            case '~': outbyte(G, '_'); break;
            default:
                // 0x08 to 0x1F write a tab and a stem from kStems, so 0x0F gives "\tadd". Entries
                // that are empty write only the tab.
                if (c >= 0x08 && c <= 0x1F) {
                    outbyte(G, '\t');
                    out(G, kStems[c - 0x08]);
                } else {
                    outbyte(G, c);  // printable ASCII, and bytes from 0x80 up unchanged
                }
        }
    }
    return true;
}

}  // namespace

// Loops until all count bytes are written, retrying after EINTR. A failed or zero-length write
// drops the buffer and sets failed, and then either returns quietly or goes to genpanic.
void flushoutput(Gen& G, bool quiet) {
    Writer& w = G.w;
    size_t done = 0;
    while (done < w.count) {
        ssize_t n = ::write(w.fd, w.buf.data() + done, w.count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            w.count = 0;
            w.failed = true;  // what was written is cut: it goes
            if (quiet) return;
            genpanic(G, "can't write!");
        }
        done += static_cast<size_t>(n);
    }
    w.count = 0;
}

// Returns 1 when the whole format ran and 0 when a "`" stopped it. Arguments left over are
// ignored.
int putasm(Gen& G, std::string_view format, const AsmArg* args, size_t count) {
    ArgCursor cur{args, args + count};
    return feed(G, format, cur) ? 1 : 0;
}

int putasm(Gen& G, std::string_view format, std::initializer_list<AsmArg> args) {
    return putasm(G, format, args.begin(), args.size());
}

namespace {

// A full buffer is written out before the byte is stored, so count never passes buf.size().
void bufferbyte(Gen& G, char c) {
    Writer& w = G.w;
    if (w.count == w.buf.size()) flushoutput(G, false);
    w.buf[w.count++] = c;
}

// The text is emptied after copying, so w.lineout can be reused for the next line.
void bufferbytes(Gen& G, std::string& text) {
    for (char c : text) bufferbyte(G, c);
    text.clear();
}

}  // namespace

void outbyte(Gen& G, int value) {
    Writer& w = G.w;
    // A negative value ends the output: text that directives still holds, then the unfinished line
    // without a newline, are buffered and written out.
    if (value < 0) {
        // the end of the text: what is held, then a line without its end
        w.directives.flush(w.lineout);
        w.lineout += w.line;
        w.line.clear();
        bufferbytes(G, w.lineout);
        flushoutput(G, false);
        return;
    }
    // Bytes go straight to the buffer only without debug and with no line held. Otherwise they
    // gather in line until '\n', and the whole line then passes through directives.line into
    // lineout. The newline itself is not added to line.
    if (!G.hdr.debug && w.line.empty()) {
        bufferbyte(G, static_cast<char>(value));
        return;
    }
    if (value != '\n') {
        w.line += static_cast<char>(value);
        return;
    }
    w.directives.line(w.line, w.lineout);
    w.line.clear();
    bufferbytes(G, w.lineout);
}

void writebytes(Gen& G, std::string_view bytes) { out(G, bytes); }

// ---- sections ----

SectionRow* sectionrow(Gen& G, int kind) {
    // Gives the first row of the kind that has a section, or null for a kind with no row, such as
    // -2.
    for (SectionRow& r : G.w.rows)
        if (r.kind == kind && r.sect) return &r;
    return nullptr;
}

namespace {

// The newest section goes to the front of sections, which decides which one each search in
// defsection finds.
Section* makesection(Gen& G, std::string name, uint8_t state, int16_t kind) {
    G.w.store.push_back(Section{std::move(name), state, kind});
    Section* s = &G.w.store.back();
    G.w.sections.insert(G.w.sections.begin(), s);
    return s;
}

// Any kind not listed, SK_DATA and SK_DEBUG among them, gets " .data".
const char* attrtext(int kind) {
    switch (kind) {
        case SK_TEXT:
        case SK_VTEXT:
        case SK_CONST: return " .text";
        case SK_SDATA: return " .data,-long";
        case SK_SBSS: return " .bss,-long";
        case SK_SCONST: return " .text,-long";
        case SK_BSS: return " .bss";
        default: return " .data";
    }
}

}  // namespace

// Rows start with kind and used equal. With opt.bss the bss row shares the data section and is
// used as SK_DATA. Every section made here has state bit 2, so unnamed defsection can pick it, and
// a state of 3 also marks it as opened, so its first use writes "switch".
void initsections(Gen& G) {
    Writer& w = G.w;
    w.store.clear();
    w.sections.clear();
    static constexpr int16_t order[9] = {SK_DATA, SK_TEXT, SK_CONST, SK_BSS, SK_DEBUG,
                                         SK_SDATA, SK_SBSS, SK_VTEXT, SK_SCONST};
    for (int i = 0; i < 9; ++i) w.rows[i] = SectionRow{order[i], order[i], nullptr};
    Section* data = makesection(G, "data", 3, SK_DATA);
    w.rows[0].sect = data;
    w.rows[1].sect = makesection(G, "text", 3, SK_TEXT);
    w.rows[2].sect = makesection(G, "const", 2, SK_CONST);
    if (G.opt.bss) {
        w.rows[3].sect = data;
        w.rows[3].used = SK_DATA;
    } else {
        w.rows[3].sect = makesection(G, "bss", 3, SK_BSS);
    }
    w.rows[4].sect = makesection(G, "debug", 3, SK_DEBUG);
    w.rows[5].sect = makesection(G, "sdata", 2, SK_SDATA);
    w.rows[6].sect = makesection(G, "sbss", 2, SK_SBSS);
    w.rows[7].sect = makesection(G, "vtext", 2, SK_VTEXT);
    w.rows[8].sect = makesection(G, "sconst", 2, SK_SCONST);
    w.curkind = SK_TEXT;
}

void setsection(Gen& G, Section* s) {
    Writer& w = G.w;
    // A section not yet opened, or any section while curkind is negative, gets a full section
    // line. When curkind is negative that line ends in ",new".
    if ((s->state & 1) && w.curkind >= 0) {
        putasm(G, " switch .%p;", {s->name});
    } else {
        s->state |= 1;
        putasm(G, ".%p: section%p%p;", {s->name, attrtext(s->kind), w.curkind < 0 ? ",new" : ""});
    }
    // The kind value itself is ORed into pendingmask.
    if (s->kind == SK_DATA || s->kind == SK_CONST || s->kind == SK_BSS)
        w.pendingmask = static_cast<uint16_t>(w.pendingmask | s->kind);
}

void usesection(Gen& G, int kind) {
    Writer& w = G.w;
    SectionRow* row = sectionrow(G, kind);
    // Nothing is written when the row's used kind is already current, so with opt.bss a bss
    // request right after data writes nothing.
    if (!row || w.curkind == row->used) return;
    // Leaving debug or -2 writes "XL:" first, and entering debug writes it after, unless opt.no is
    // set.
    if (!G.opt.no && (w.curkind == SK_DEBUG || w.curkind == -2)) putasm(G, "XL:;");
    setsection(G, row->sect);
    w.curkind = row->used;
    if (!G.opt.no && w.curkind == SK_DEBUG) putasm(G, "XL:;");
}

void defsection(Gen& G, uint32_t flags, const std::string& name) {
    Writer& w = G.w;
    int16_t kind;
    if (flags & GF_FUNCADDR)
        kind = SK_VTEXT;
    else if (flags & GF_CONST)
        kind = (G.opt.cm & 2) ? SK_CONST : SK_SCONST;
    else if (flags & GF_FAR)
        kind = (flags & GF_VOLATILE) ? SK_BSS : SK_DATA;
    else if (flags & GF_VOLATILE)
        kind = SK_SBSS;
    else
        kind = SK_SDATA;
    // Clearing curkind forces the next usesection of this kind to write a switch, since its rows
    // may now point to another section.
    if (kind == w.curkind) w.curkind = 0;
    Section* s = nullptr;
    // A long name or a kind conflict is reported, but the section is still used. A name search
    // keeps the last match, which is the earliest section made with that name, and a new named
    // section starts at state 0.
    if (!name.empty()) {
        if (name.size() > 13) generror(G, "section name too long: ", name);
        for (Section* x : w.sections)
            if (x->name == name) s = x;
        if (!s) s = makesection(G, name, 0, kind);
        if (s->kind != kind) generror(G, "section type conflict: ", name);
    } else {
        // With no name, the newest section of the kind with state bit 2 is taken. With opt.bss no
        // such section exists for SK_BSS, so the function returns and the rows keep their data
        // alias.
        for (Section* x : w.sections)
            if ((x->state & 2) && x->kind == kind) {
                s = x;
                break;
            }
    }
    if (!s) return;
    for (SectionRow& r : w.rows)
        if (r.kind == kind) {
            r.sect = s;
            r.used = kind;
        }
}

// ---- helpers ----

void xrefhelper(Gen& G, std::string_view name) {
    // The name is cut at a NUL, ';' or '?', so "memcpy;x" is kept as "memcpy". Each name is kept
    // once and inserted at the front.
    size_t n = 0;
    while (n < name.size() && name[n] && name[n] != ';' && name[n] != '?') ++n;
    name = name.substr(0, n);
    for (const std::string& h : G.w.helpers)
        if (h == name) return;
    G.w.helpers.insert(G.w.helpers.begin(), std::string(name));
}

void putxrefs(Gen& G) {
    // Written newest first, and the format's '~' and spaces make "\txref\tc_memcpy\n".
    for (const std::string& h : G.w.helpers) putasm(G, " xref c~%p;", {h});
}

void putend(Gen& G) {
    if (!G.opt.no && G.w.curkind == SK_DEBUG) putasm(G, "XL:;");
    putasm(G, " end;");
}

// ---- heading and .info block ----

void putheading(Gen& G) {
    putasm(G, "/ C Compiler for PowerPC VLE (ORBELT Software);");
    putasm(G, "/ Parser %p - %p;", {G.hdr.pversion, G.hdr.pdate});
    putasm(G, "/ Generator %p - %p;", {kVersion, kDate});
}

// The option texts of the header are read here, after the three fixed ones.
void geninfo(Gen& G) {
    // The 0x06 pair keeps the space between name and version a space, where the format would write
    // a tab.
    putasm(G, " .info \"%p\6 \6%p:\";", {G.hdr.pname, G.hdr.pversion});
    std::string opt;
    // Options are read until the header ends or irstring fails. A control byte in one is refused.
    // Only the quotes and " -" around each option come from the format, and its own bytes go out
    // through writebytes unread.
    while (!G.rd.headerdone && irstring(G, opt)) {
        // an option may hold a quote (a macro's text): the other quote
        // encloses it, and one text with both has its double quotes made single
        for (char c : opt)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) badinput(G);
        if (opt.find('"') != std::string::npos && opt.find('\'') != std::string::npos)
            std::replace(opt.begin(), opt.end(), '"', '\'');
        char q = opt.find('"') == std::string::npos ? '"' : '\'';
        putasm(G, " .info ");
        writebytes(G, std::string(1, q) + " -" + opt + q);
        putasm(G, ";");
    }
    putasm(G, " .info;");
    putasm(G, " .info \"%p\6 \6%p:\";", {tl::toolcontext().progname, kVersion});
    auto line = [&](const std::string& t) {
        putasm(G, " .info \"");
        writebytes(G, " -" + t);
        putasm(G, "\";");
    };
    if (G.opt.a) line("a");
    if (G.opt.bss) line("bss");
    // The cm option carries its value, so cm of 2 writes " -cm2".
    if (G.opt.cm) line("cm" + std::to_string(G.opt.cm));
    if (G.opt.na) line("na");
    if (G.opt.nt) line("nt");
    if (G.opt.sf) line("sf");
    putasm(G, " .info;");
}

}  // namespace cg
