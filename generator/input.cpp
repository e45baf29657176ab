// The generator's reader of the intermediate file: the whole file in memory
// (checked before any code is made, program.cpp) with one byte of
// push-back, and the field readers built on the format library. The end of
// the file inside a record is the panic "EOF"; at a record boundary it
// simply ends the unit.
#include <cctype>

#include "generator/gen.h"
#include "platform/interrupt.h"
#include "toollib/quit.h"

namespace cg {

namespace {

void loadinput(Gen& G) {
    Reader& r = G.rd;
    r.loaded = true;
    if (!r.in) return;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, r.in)) > 0) {
        if (platform::interrupted()) tl::quit(2);
        r.data.append(chunk, n);
    }
}

}  // namespace

int readraw(Gen& G) {
    Reader& r = G.rd;
    if (r.pushed >= 0) {
        int c = r.pushed;
        r.pushed = -1;
        return c;
    }
    if (!r.loaded) loadinput(G);
    if (r.pos >= r.data.size()) return -1;
    if ((r.pos & 0xFFF) == 0 && platform::interrupted()) tl::quit(2);
    ++r.consumed;
    return static_cast<unsigned char>(r.data[r.pos++]);
}

void unreadbyte(Gen& G, int byte) {
    if (byte < 0) return;  // the end stays the end: the next read finds it again
    if (G.rd.pushed >= 0) genpanic(G, "BACKCH");
    G.rd.pushed = byte;
}

uint8_t irbyte(Gen& G) {
    int c = readraw(G);
    if (c < 0) genpanic(G, "EOF");
    return static_cast<uint8_t>(c);
}

uint16_t irshort(Gen& G) {
    GenInput in(G);
    return in.u16();
}

uint32_t irlong(Gen& G) {
    GenInput in(G);
    return in.u32();
}

bool irstring(Gen& G, std::string& out) {
    GenInput in(G);
    out = in.text8();
    return !out.empty();
}

int GenInput::get() {
    int c = readraw(G_);
    return c;
}

int32_t irlongin(Gen& G, int64_t lo, int64_t hi) {
    uint32_t raw = irlong(G);
    int64_t v = lo < 0 ? int64_t{static_cast<int32_t>(raw)} : int64_t{raw};
    if (v < lo || v > hi)
        badinput(G, "value " + std::to_string(v) + " outside " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<int32_t>(v);
}

void GenInput::fail(ir::Fault f, std::string what) {
    switch (f) {
        case ir::Fault::Eof: genpanic(G_, "EOF");
        case ir::Fault::TreeTooDeep: genpanic(G_, "TREE DEPTH");
        default: badinput(G_, what);
    }
}

bool issymbolname(std::string_view s) {
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '$') return false;
    return true;
}

bool isplaintext(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"' || c == ';') return false;
    return true;
}

bool writablename(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return s.find('"') == std::string_view::npos || s.find('\'') == std::string_view::npos;
}

char quotefor(std::string_view s) { return s.find('"') == std::string_view::npos ? '"' : '\''; }

std::string storabletext(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '`') c = kVerbatimBackquote;
    return out;
}

std::string nametext(Gen& G, const ir::NameBlock& n) {
    // a name becomes a symbol of the assembly text: a damaged file must not
    // smuggle a separator or a second line into it
    if (n.present && !issymbolname(n.name)) badinput(G);
    return nametextof(n);
}

std::string nametextof(const ir::NameBlock& n) {
    std::string t;
    if (n.number) t = labeltext(n.number);
    if (n.present) {
        t += '<';
        if (n.kind & 0x80) {
            if (n.kind & ir::NK_ABSOLUTE) t += '\'';
            switch (n.kind & 7) {
                case 4: t += '@'; break;
                case 5: t += '^'; break;
                case 6: t += 'w'; break;
                case 1:
                case 2:
                case 3:
                    if (n.kind & 0x20) t += '!';
                    break;
                default: break;
            }
        }
        t += n.name;
    }
    return t;
}

std::string irname(Gen& G) {
    GenInput in(G);
    ir::NameBlock n = in.name();
    G.rd.lastname = n.name;
    G.rd.lastnumber = n.number;
    return nametext(G, n);
}

IrType gentype(Gen& G, const ir::TypeDescriptor& t) {
    IrType r;
    uint8_t code = t.typecode();
    if (code > ir::T_STRUCT) badinput(G);
    r.type = code;
    if (t.hasattr()) r.attrs = reduceattrs(spaceflags(G, t.attr));
    if (code == ir::T_POINTER) {
        if ((t.ptrattr & ir::A_SPACE) != ir::A_FAR && !G.rd.farreported) {
            G.rd.farreported = true;
            generror(G, "pointers must be far (32-bit): use the model option -m0x3030");
        }
        r.ptrattrs = spaceflags(G, t.ptrattr);
    }
    if (ir::isbitfieldcode(code)) {
        if (t.bitwidth == 0 || t.bitwidth > 32 || t.bitpos + t.bitwidth > 32) badinput(G);
        r.type = code + t.bitpos * 16u + t.bitwidth * 1024u;
    }
    if (code == ir::T_STRUCT) r.size = t.size;
    return r;
}

IrType irtype(Gen& G) {
    GenInput in(G);
    return gentype(G, in.type());
}

}  // namespace cg
