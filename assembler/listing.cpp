// The listing: numbered source lines with addresses and object bytes, page
// headers, error lines, the symbol table with cross reference; and the
// Verilog parameter file. Both are written in the listing pass only.
//
// Each line starts a line state (address, bytes emitted, label, equ value);
// lstline prints it once the line's work is done, so the bytes that the
// emitters pass along appear on their own line.
#include "assembler/listing.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "platform/files.h"

namespace as {

namespace {

// Upper bound for the page length set by directive 21; a larger value is reported as "value too
// large" and the old length stays.
constexpr long kMaxPageLength = 1000;

// Writes to the listing; after a failed write nothing more is tried (the
// end of the pass reports it).
void put(Assembler& a, const char* fmt, ...) {
    // The stream's error flag stays set once a write fails, so every later call returns here
    // without writing anything.
    if (!a.lst || !a.lst->fp || std::ferror(a.lst->fp)) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(a.lst->fp, fmt, ap);
    va_end(ap);
}

std::string pick(const std::vector<std::pair<long, std::string>>& list, long line, long reach) {
    std::string found;
    for (const auto& [at, text] : list)
        if (at <= line + reach) found = text;
    return found;
}

// Called before every printed line so that it can be counted. A header is printed only when
// headers are enabled and the page holds at least 10 lines.
void lsthead(Assembler& a) {
    Listing& l = *a.lst;
    if (!l.headers || l.plen < 10) return;
    // used counts the page's lines with this one: the page holds plen
    if (++l.used <= l.plen && !l.full) return;
    // Without form feeds, two blank lines separate pages. With them, a form feed goes before every
    // page but the first.
    if (!a.opt.ff) put(a, "\n\n");
    else if (l.page > 0) put(a, "\f");
    l.page++;
    l.full = false;
    // The header counts as 6 lines of the page (7 with a subtitle), so the rest of the page spans
    // plen-6 source lines.
    std::string title = pick(l.titles, a.globline, l.plen - 6);
    std::string sub = pick(l.subtitles, a.globline, l.plen - 6);
    int srclen = static_cast<int>(a.srcname.size());
    if (!title.empty()) {
        // The title is padded or cut to fill the space the source name leaves. Example: a
        // 12-character name gives a 38-column title.
        int w = std::max(50 - srclen, 0);
        put(a, "%s %-*.*s %s page %d\n", a.date.c_str(), w, w, title.c_str(), a.srcname.c_str(), l.page);
    } else {
        // The date column is at least 11 wide. Example: a 65-character name gives 70-65=5, raised
        // to 11.
        int w = std::max(70 - srclen, 11);
        put(a, "%-*.*s %s page %d\n", w, w, a.date.c_str(), a.srcname.c_str(), l.page);
    }
    l.used = 6;
    if (!sub.empty()) {
        put(a, "%s\n", sub.c_str());
        l.used = 7;
    }
    put(a, "\n\n");
}

// Blank lines to the end of the page.
void fillpage(Assembler& a) {
    Listing& l = *a.lst;
    // This also stops when the stream fails, so padding never runs on into a dead file.
    for (; l.used < l.plen && l.fp && !std::ferror(l.fp); l.used++) put(a, "\n");
}

bool listable(Assembler& a) {
    // Macro-expansion lines need mlist and debug-section lines need dlist; .list off (off) and
    // per-line skips hide everything.
    if (!a.listing || !a.lst || !a.lst->fp) return false;
    Listing& l = *a.lst;
    if (l.off || l.skip) return false;
    if (a.fromexpansion && !a.mlist) return false;
    if ((a.cur->iflags & SCI_DEBUG) && !a.dlist) return false;
    return true;
}

}  // namespace

// C-source lines of a .source directive come before the next line.
static void flushsource(Assembler& a) {
    // Each queued line goes through lsthead so it counts toward the page. The queue is cleared so
    // each line prints once.
    Listing& l = *a.lst;
    for (const std::string& c : l.csource) {
        lsthead(a);
        put(a, "%s\n", c.c_str());
    }
    l.csource.clear();
}

// Must run at the start of each source line, before any emitter. The address is taken here, so the
// listing shows where the line began.
void lstbegin(Assembler& a) {
    if (!a.listing || !a.lst) return;
    Listing& l = *a.lst;
    if (l.fp) flushsource(a);
    l.addr = here(a);
    l.bytes.clear();
    l.haslabel = l.isvalue = l.skip = false;
    l.switchto.clear();
}

void lstbyte(Assembler& a, uint8_t b) {
    // At most 40 bytes are kept, and only the first four are printed.
    if (a.lst && a.lst->bytes.size() < 40) a.lst->bytes.push_back(b);
}

// A value replaces the bytes in the listing, printed as eight hex digits with the most significant
// first. Example: 0x12345678 prints as 12345678.
void lstvalue(Assembler& a, uint32_t v) {
    if (!a.lst) return;
    a.lst->isvalue = true;
    a.lst->value = v;
}

void lstlabel(Assembler& a) {
    if (a.lst) a.lst->haslabel = true;
}

void lstskip(Assembler& a) {
    if (a.lst) a.lst->skip = true;
}

// Lines in a false conditional are hidden unless clist is on.
void lstfalse(Assembler& a) {
    if (!a.clist) lstskip(a);
    lstline(a);
}

void lstline(Assembler& a) {
    if (!a.listing || !a.lst || !a.lst->fp) return;
    Listing& l = *a.lst;
    if (!listable(a)) {
        // When a.pending is set, an expansion line that is not listed still leaves a "(expanded)"
        // marker, unless the listing is switched off.
        if (a.pending && a.fromexpansion && !l.off) {
            lsthead(a);
            put(a, "%4ld  --- (expanded) --- %s\n", a.opt.c ? a.globline : curline(a), a.line.c_str());
        }
        return;
    }
    lsthead(a);
    // With opt.c the number is the global line, matching the cross-reference; otherwise it is the
    // current file's line.
    put(a, "%4ld  ", a.opt.c ? a.globline : curline(a));
    // The address column is blank for a line with no label and no bytes, and for a value line.
    if ((!l.haslabel && l.bytes.empty()) || l.isvalue) put(a, "     ");
    else put(a, "%04lx ", static_cast<unsigned long>(l.addr));
    for (int i = 0; i < 4; i++) {
        if (l.isvalue) put(a, "%02x", (l.value >> (24 - 8 * i)) & 0xFF);
        else if (static_cast<size_t>(i) < l.bytes.size()) put(a, "%02x", l.bytes[static_cast<size_t>(i)]);
        else put(a, "  ");
    }
    // A recorded switch target replaces the source text of the line.
    std::string text = l.switchto.empty() ? a.line : "\tswitch\t" + l.switchto;
    put(a, a.opt.t ? "      %s\n" : "  %s\n", text.c_str());
}

void lsterror(Assembler& a, const std::string& msg) {
    if (!a.lst || !a.lst->fp) return;
    lsthead(a);
    put(a, "******** ERROR:  %s  ********\n", msg.c_str());
}

void lstsource(Assembler& a, const std::string& file, const std::string& range) {
    long first = 0, last = 0;
    size_t dash = range.find('-');
    first = std::strtol(range.c_str(), nullptr, 10);
    last = dash == std::string::npos ? first : std::strtol(range.c_str() + dash + 1, nullptr, 10);
    platform::TextReader r;
    if (!r.open(file)) {
        asmerr(a, "can't open source " + file);
        return;
    }
    std::string text;
    for (long n = 1; n <= last && r.getline(text); n++) {
        if (n < first) continue;
        // Each line is cut to 501 characters and queued; flushsource prints the queue before the
        // next listed line.
        if (text.size() > 501) text.resize(501);
        char num[16];
        // Line numbers below 100000 get a space after the semicolon, as in "; 42 text"; larger
        // ones do not, as in ";123456 text".
        std::snprintf(num, sizeof num, n >= 100000 ? ";%ld" : "; %ld", n);
        a.lst->csource.push_back(std::string(num) + " " + text);
    }
}

void listdirective(Assembler& a, const OpcodeEntry& e, std::string_view) {
    Listing* l = a.lst.get();
    // Accepts "on" or "off" in any case, and "of" as well.
    auto onoff = [&](bool& sw) {
        std::string w = scanname(a);
        for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (w == "on") sw = true;
        else if (w == "off" || w == "of") sw = false;
        else asmerr(a, "syntax error");
    };
    // Values: 0 and 1 turn the listing on and off, 10 to 12 set clist/dlist/mlist, 20 ends the
    // page, 21 sets its length, 22 prints blank lines, and any other value reads a title (23) or a
    // subtitle.
    switch (e.value) {
    case 0:
        if (l) l->off = false;
        return;
    case 1:
        if (l) l->off = true;
        return;
    case 10: onoff(a.clist); return;
    case 11: onoff(a.dlist); return;
    case 12: onoff(a.mlist); return;
    case 20:
        // the next line starts a new page: without form feeds, blank lines
        // fill this one to its end (a page not begun needs none)
        if (l && l->headers && l->fp && !l->full) {
            if (!a.opt.ff && l->plen >= 10) fillpage(a);
            l->full = true;
        }
        return;
    case 21: {
        AsmValue v;
        getexpr(a, v);
        if (!v.absolute()) asmerr(a, "relocatable expression not allowed");
        // a page is not longer than any printer's
        if (static_cast<int32_t>(v.value) > kMaxPageLength) asmerr(a, "value too large");
        else if (l) l->plen = static_cast<int32_t>(v.value);
        return;
    }
    case 22: {
        // With no operand, one blank line is printed. At most 1000 are printed, each through
        // lsthead so that page breaks still occur.
        uint32_t n = 1;
        if (!atend(a)) {
            bool ok;
            n = getabs(a, ok);
        }
        if (l && l->fp && a.listing)
            for (uint32_t i = 0; i < n && i < 1000; i++) lsthead(a), put(a, "\n");
        return;
    }
    default: {
        std::string s;
        if (!getstring(a, s)) {
            asmerr(a, "missing string");
            return;
        }
        if (l) {
            // Titles are recorded only in pass 0, so later passes do not add duplicates;
            // openoutputs carries them over. Any title enables headers.
            if (a.pass == 0) (e.value == 23 ? l->titles : l->subtitles).emplace_back(a.globline, s);
            if (e.value == 23) l->headers = true;
        }
        return;
    }
    }
}

void listsyms(Assembler& a) {
    std::vector<AsmSymbol*> list = a.syms.list();
    // Names compare bytewise, with a prefix first. Example: "AB" sorts before "ABC", which sorts
    // before "B". Stable sort keeps equal names in list order.
    std::stable_sort(list.begin(), list.end(), [](const AsmSymbol* x, const AsmSymbol* y) {
        size_t n = std::min(x->name.size(), y->name.size());
        int c = std::memcmp(x->name.data(), y->name.data(), n);
        return c != 0 ? c < 0 : x->name.size() < y->name.size();
    });
    int col = 0;
    // The column width counts every symbol, including those skipped below.
    for (AsmSymbol* s : list) col = std::max(col, static_cast<int>(s->name.size()));
    col += 2;
    put(a, "\nSymbol table:\n\n");
    for (AsmSymbol* s : list) {
        if (s->iflags & (SI_REGISTER | SI_LOCAL | SI_DEBUGSECT)) continue;
        put(a, "%-*.*s ", col, static_cast<int>(s->name.size()), s->name.c_str());
        if (s->iflags & SI_LITERAL) put(a, "%-11s", ("\"" + s->text + "\"").c_str());
        else put(a, "%-10.08x ", s->value);
        // A defline of -1 marks a symbol defined more than once.
        if (s->defline == -1) put(a, " Multiply");
        else if (!(s->flags & SYM_DEFINED)) put(a, " Not Defined");
        std::vector<const char*> attrs;
        if (s->flags & SYM_DEFINED) attrs.push_back("Defined");
        if (!(s->flags & SYM_REFERENCED)) attrs.push_back("Not Referenced");
        if (s->flags & SYM_PUBLIC) attrs.push_back("Public");
        if (s->flags & SYM_ZPAGE) attrs.push_back("Zero Page");
        if (s->flags & SYM_ABSOLUTE) attrs.push_back("Absolute");
        for (size_t i = 0; i < attrs.size(); i++) put(a, "%s %s", i ? "," : "", attrs[i]);
        // The second line starts with the definition line, right-aligned in col+6 columns, or
        // "***" when the symbol is undefined.
        if (s->flags & SYM_DEFINED) put(a, "\n%*ld", col + 6, s->defglobal);
        else put(a, "\n%*s", col + 6, "***");
        // References are 6 columns wide. The first line holds 9 after the definition number, and
        // later lines hold 10 after col spaces, so their first reference ends at column col+6
        // under the definition number.
        int perline = 9, n = 0;
        for (long ref : s->xref) {
            // The definition line is shown once, not again as a reference.
            if (ref == s->defglobal && (s->flags & SYM_DEFINED)) continue;
            if (n == perline) {
                put(a, "\n%*s", col, "");
                perline = 10;
                n = 0;
            }
            put(a, "%6ld", ref);
            n++;
        }
        put(a, "\n");
    }
}

void openoutputs(Assembler& a, bool start) {
    // Called with start at the beginning of each pass and without it at the end. Each pass gets a
    // fresh Listing.
    if (start) {
        std::vector<std::pair<long, std::string>> titles, subtitles;
        // Titles are collected only in pass 0, so they are moved into each new Listing.
        if (a.lst && a.pass > 0) {
            titles = std::move(a.lst->titles);
            subtitles = std::move(a.lst->subtitles);
        }
        a.lst = std::make_unique<Listing>();
        a.lst->titles = std::move(titles);
        a.lst->subtitles = std::move(subtitles);
        a.lst->headers = a.opt.ft != 0;
        // Nothing is written in pass 0; output needs a later pass and opt.l.
        a.listing = a.pass > 0 && a.opt.l;
        if (!a.listing) return;
        // a link in the place of a listing named after the object is
        // replaced, not written through; one named with +l is written where
        // it leads, as the object named with -o is (an output that cannot
        // be created is an error of the source, as one that cannot be
        // written is)
        const auto links = a.opt.lstname ? platform::OutputFile::Links::Follow : platform::OutputFile::Links::Replace;
        if (!a.lst->lstout.open(a.lstname, links)) {
            fileerror(a, a.srcname, "can't create " + a.lstname);
            // The error is counted and the pass goes on without a listing.
            a.errors++;
            a.listing = false;
            return;
        }
        a.lst->fp = a.lst->lstout.fp();
        // The Verilog file is optional. If it cannot be created, the error is counted but the
        // listing still proceeds.
        if (a.opt.vername) {
            if (a.lst->verout.open(a.opt.vername)) {
                a.lst->vfp = a.lst->verout.fp();
            } else {
                fileerror(a, a.srcname, std::string("can't create ") + a.opt.vername);
                a.errors++;
            }
        }
        return;
    }
    if (!a.lst) return;
    // a file that could not be written whole is an error of the source
    auto finish = [&](platform::OutputFile& out, std::FILE*& fp, const std::string& name) {
        if (!fp) return;
        // fp is cleared before commit, so put and verilogline stop writing to this file.
        fp = nullptr;
        if (!out.commit()) {
            fileerror(a, a.srcname, "can't write " + name);
            a.errors++;
        }
    };
    // At the end: queued source lines, the symbol table (with opt.c), then a form feed or padding
    // to close the last page.
    if (a.lst->fp) {
        flushsource(a);
        if (a.opt.c) listsyms(a);
        if (a.lst->headers && a.lst->page > 0) {
            if (a.opt.ff) put(a, "\f");
            else
                fillpage(a);
        }
    }
    finish(a.lst->lstout, a.lst->fp, a.lstname);
    finish(a.lst->verout, a.lst->vfp, a.opt.vername ? a.opt.vername : "");
    a.listing = false;
}

void verilogline(Assembler& a, const std::string& text) {
    // Written only in a listing pass with the Verilog file open.
    if (a.listing && a.lst && a.lst->vfp) std::fprintf(a.lst->vfp, "%s\n", text.c_str());
}

// funa name[,value][{+|-}value]
void dofuna(Assembler& a, const OpcodeEntry&, std::string_view) {
    // The value defaults to the current address, a comma operand replaces it, and an optional +/-
    // operand adjusts it. Example: "funa X,$100+4" writes "X = 16'h0104;".
    std::string name = scanname(a);
    if (name.empty()) {
        asmerr(a, "syntax error");
        return;
    }
    auto value = [&](uint32_t& out) -> bool {
        int t = gettoken(a);
        if (t == T_NUMBER) out = a.tokval;
        else if (t == T_DOLLAR) prefixnumber(a, 16), out = a.tokval;
        else if (t == T_AT) prefixnumber(a, 8), out = a.tokval;
        else if (t == T_MOD) prefixnumber(a, 2), out = a.tokval;
        else if (t == T_SYMBOL) out = symvalue(a, a.toksym).value;
        else if (t == T_MUL) out = here(a);
        else {
            asmerr(a, "syntax error");
            return false;
        }
        return true;
    };
    uint32_t v = here(a);
    int t = gettoken(a);
    if (t == T_COMMA) {
        if (!value(v)) return;
        t = gettoken(a);
    }
    if (t == T_PLUS || t == T_MINUS) {
        uint32_t w;
        if (!value(w)) return;
        v = t == T_PLUS ? v + w : v - w;
    } else {
        // Any other token is put back for the next parser.
        ungettoken(a, t);
    }
    if (a.listing && a.lst && a.lst->vfp)
        std::fprintf(a.lst->vfp, "%s = 16'h%04x;\n", name.c_str(), v);
}

}  // namespace as
