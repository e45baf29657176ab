// The intermediate-file writer: header, source positions, spaces and
// sections, names and types, declarations, data objects and the literal
// flush. Each put operation writes its record straight through the run's
// ir::Output, whose one gate keeps every byte out while errors are counted;
// the parser's observer (IrWriter, used by the developer tools) is told of
// the declaration-level operations as well.
#include <cstring>

#include "parser/exprtree.h"
#include "parser/irwrite.h"
#include "toollib/services.h"
#include "parser/parser.h"

namespace cpppc {

namespace {

// Bytes to the -o file, none once an error was counted.
class IrFileOutput : public ir::Output {
public:
    explicit IrFileOutput(Parser& p) : P(p) {}
    // Every byte passes through this one put, so the error check here holds back the whole file
    // once any error is counted.
    void put(uint8_t b) override {
        if (!P.errors && P.out) std::fputc(b, P.out);
    }

private:
    Parser& P;
};


constexpr const char* kVersionText = "V4.10.10";
constexpr const char* kDateText = "24 Aug 2012";
constexpr size_t kMaxHeaderString = 255;

// A text's bytes, cut to what one length byte counts.
std::string_view cut255(std::string_view s) { return s.substr(0, std::min(s.size(), size_t{255})); }

}  // namespace

// Null when no file was opened or errors were counted. Each put routine checks it before writing
// its bytes, but the observer calls go out regardless.
ir::Output* irsink(Parser& P) { return P.irw.out && !P.errors ? P.irw.out.get() : nullptr; }

// These storage classes are referenced by name in the file; putaddress folds any other class into
// a plain value.
bool isnamedclass(uint8_t c) { return c == sc::Static || c == sc::Extern || c == sc::None || c == sc::Placed; }

void openirfile(Parser& P) {
    // No file is made without an -o stream, or with -e or -md. The header is written at once so
    // that it precedes every record.
    if (!P.out || P.opt.e || P.opt.md) return;
    P.irw.out = std::make_unique<IrFileOutput>(P);
    putheader(P);
}

// ---- header ----

void putheader(Parser& P) {
    ir::Output* o = irsink(P);
    if (!o) return;
    // The analyser form is just two magic bytes, with no flags and no option strings.
    if (P.opt.an) {
        o->u8(ir::kAnalyserMagic);
        o->u8(ir::kAnalyserSecond);
        return;
    }
    // Each of -f, -x, -xd and -fr sets its own flag bit, so the reader can tell them apart.
    uint8_t flags = 0;
    if (P.opt.f) flags |= ir::HF_SINGLE;
    if (P.opt.x) flags |= ir::HF_DEBUG;
    if (P.opt.xd) flags |= ir::HF_DEBUGDATA;
    if (P.opt.fr) flags |= ir::HF_FLOATREGS;
    o->u8(ir::kMagic);
    o->u8(ir::kTargetPPC);
    o->u8(flags);
    o->u8(ir::kGeneration);
    o->u8(ir::kRevision);
    putheaderstrings(P);
}

// Writes the tool name, version and date strings, then one string per option in effect, and closes
// the list with an empty string.
void putheaderstrings(Parser& P) {
    const Options& o = P.opt;
    auto text = [&](const std::string& s) { putirstring(P, s.c_str()); };
    text(tl::toolcontext().progname);
    text(kVersionText);
    text(kDateText);
    if (o.ad) text("ad");
    if (o.a) text("a" + std::to_string(o.a));
    if (o.c99) text("c99");
    if (o.cc) text("cc");
    if (o.cp) text("cp");
    // Defines and header names go out last-first, and defines that start with __VERS__ are left
    // out.
    for (auto it = o.defines.items.rbegin(); it != o.defines.items.rend(); ++it)
        if (it->compare(0, 8, "__VERS__") != 0) text("d " + *it);
    if (o.f) text("f");
    for (auto it = o.headers.items.rbegin(); it != o.headers.items.rend(); ++it) text("h " + *it);
    if (o.m) {
        char buf[32];
        // Example: -m with 0x1a is written as m 0x001a.
        std::snprintf(buf, sizeof buf, "m 0x%04x", static_cast<unsigned>(o.m));
        text(buf);
    }
    if (o.nc) text("nc");
    if (o.ne) text("ne");
    if (o.np) text("np");
    if (o.ns) text("ns");
    if (o.p) text("p");
    if (o.rb) text("rb");
    if (o.sa) text("sa");
    if (o.s) text("s");
    if (o.u) text("u");
    // -xx is written in place of -x when both are set.
    if (o.xx)
        text("xx");
    else if (o.x)
        text("x");
    // A null text writes an empty string, which ends the list.
    putirstring(P, nullptr);
}

// Double quotes are left out, and the rest is cut to what the length byte
// can count.
void putirstring(Parser& P, const char* text) {
    ir::Output* o = irsink(P);
    if (!o) return;
    std::string kept;
    for (const char* p = text; p && *p; ++p)
        if (*p != '"') kept.push_back(*p);
    // kept is cut at 255 bytes so its length fits the single length byte of text8.
    if (kept.size() > kMaxHeaderString) kept.resize(kMaxHeaderString);
    o->text8(kept);
}

// ---- source positions ----

// The name block of a file record: the name as -xf and -xp want it, its
// folder after a zero byte.
std::string filerecordtext(Parser& P, const std::string& name) {
    std::string text;
    // -xf writes the absolute normalised path. -xp writes the base name, a zero byte, then the
    // folder with its trailing separator. Otherwise the name goes as given. Example with -xp:
    // src/a.c gives a.c, a zero byte and src/.
    if (P.opt.xf) {
        text = fullpath(name);
    } else if (P.opt.xp) {
        const char* sep = tl::lastdirsep(name.c_str());
        if (!sep) {
            text = name;
        } else {
            size_t base = static_cast<size_t>(sep - name.c_str()) + 1;
            text = name.substr(base);
            text.push_back('\0');
            text += name.substr(0, base);
        }
    } else {
        text = name;
    }
    return text;
}

void putfilename(Parser& P, const std::string* name) {
    // A file record is written only when the name differs from the last one seen, so consecutive
    // positions in one file share a record.
    if (!name || (P.irw.anyfile && *name == P.irw.lastfile)) return;
    // The name is recorded before the sink check and the length check, so a file skipped for
    // either reason is not tried again on its next position.
    P.irw.lastfile = *name;
    P.irw.anyfile = true;
    ir::Output* o = irsink(P);
    if (!o) return;
    std::string text = filerecordtext(P, *name);
    if (text.size() > ir::kMaxName) {
        putdiag(P, "name too long for intermediate file");
        return;
    }
    o->u8(ir::R_FILE);
    o->name(ir::NameBlock::named(ir::NK_FILE, text));
}

void putline(Parser& P, uint32_t line) {
    if (ir::Output* o = irsink(P)) {
        o->u8(ir::R_LINE);
        o->u32(line);
    }
}

void putpos(Parser& P, uint32_t line) {
    // The file record, if any, must come before the line it qualifies.
    putfilename(P, &srcfilename(P));
    putline(P, line);
}

// ---- spaces, sections and assembly text ----

// Every space name not yet announced, oldest first, each once. New names
// are made at the head of the list, so the unannounced ones lead it.
void putspaces(Parser& P) {
    for (;;) {
        Symbol* s = P.syms.scopes.spaces;
        // A declared entry at the head ends the loop, so it stops once the head itself is
        // announced. Each pass walks to the deepest unannounced entry, the oldest, and announces
        // only that one, so n new names take n passes.
        if (!s || (s->flags & sf::Declared)) return;
        while (s->next && !(s->next->flags & sf::Declared)) s = s->next;
        s->flags |= sf::Declared;
        // The observer is told even when no file is open; the record below needs the sink.
        P.writer->space(P, *s);
        size_t n = irnamelength(P, s->name);
        if (ir::Output* o = irsink(P)) {
            o->u8(ir::R_SPACE);
            o->name(ir::NameBlock::named(ir::NK_FILE, std::string(nametext(s->name), n)));
        }
    }
}

void putsection(Parser& P, uint32_t line, uint16_t word, const unsigned char* name) {
    P.writer->section(P, line, word, name);
    size_t n = name ? irnamelength(P, name) : 0;
    // The section record carries no line of its own, so the position goes first.
    putpos(P, line);
    if (ir::Output* o = irsink(P)) {
        o->u8(ir::R_SECTION);
        o->u16(word);
        o->text8(std::string_view(nametext(name), n));
    }
}

void putasmtext(Parser& P, const char* text, size_t length) {
    // Long text is split into records of at most 255 bytes each. A length of 0 writes no record,
    // and a sink that closes part way stops the rest.
    for (size_t at = 0; at < length; at += 255) {
        ir::Output* o = irsink(P);
        if (!o) return;
        o->u8(ir::R_ASMTEXT);
        o->text8(cut255(std::string_view(text + at, length - at)));
    }
}

// ---- names and types ----

size_t irnamelength(Parser& P, const unsigned char* name) {
    if (!name) return 0;
    size_t n = std::strlen(nametext(name));
    // An over-long name is reported on each call and cut to kMaxName.
    if (n > ir::kMaxName) {
        putdiag(P, "name too long for intermediate file");
        return ir::kMaxName;
    }
    return n;
}

namespace {

ir::NameBlock nameblock(Parser& P, Symbol* s) {
    size_t n = irnamelength(P, s->name);
    uint16_t number = 0;
    // Static symbols carry their number in s->value, and placed symbols local to a function take
    // the current function number; all others get 0.
    if (s->sclass == sc::Static)
        number = static_cast<uint16_t>(s->value);
    else if (s->sclass == sc::Placed && (s->flags & sf::PlacedLocal))
        number = static_cast<uint16_t>(P.irw.funcno);
    uint8_t kind = ir::NK_DATA;
    if (isfunction(s->type)) {
        uint16_t r = codeof(s->type->subtype);
        // The kind of a function name depends on its return type: double, struct or union, or any
        // other.
        kind = r == ty::Double ? ir::NK_FUNCDOUBLE : (r == ty::Struct || r == ty::Union) ? ir::NK_FUNCSTRUCT : ir::NK_FUNCTION;
    }
    // The far and absolute flags are or-ed into the kind, so one name may carry both.
    if ((s->attributes & attr::Space) == attr::Far) kind |= ir::NK_FAR;
    if (s->sclass == sc::Placed) kind |= ir::NK_ABSOLUTE;
    return ir::NameBlock::named(kind, std::string(nametext(s->name), n), number);
}

struct TypeRow {
    uint16_t parser;
    uint8_t file;
};
// The parser's type codes and the file's.
constexpr TypeRow kTypeRows[] = {
    {ty::Char, ir::T_CHAR},          {ty::UChar, ir::T_UCHAR},   {ty::CharField, ir::T_CHARBITS},
    {ty::Short, ir::T_SHORT},        {ty::UShort, ir::T_USHORT}, {ty::ShortField, ir::T_SHORTBITS},
    {ty::Int, ir::T_INT},            {ty::UInt, ir::T_UINT},     {ty::IntField, ir::T_INTBITS},
    {ty::Long, ir::T_INT},           {ty::ULong, ir::T_UINT},    {ty::LongField, ir::T_INTBITS},
    {0x50, ir::T_OTHERFLOAT},        {0x54, ir::T_OTHERFLOAT},   {ty::Float, ir::T_FLOAT},
    {ty::Double, ir::T_DOUBLE},      {ty::Struct, ir::T_STRUCT}, {ty::Union, ir::T_STRUCT},
    {ty::Void, ir::T_UCHAR},         {ty::Pointer, ir::T_POINTER},
};

}  // namespace

void putname(Parser& P, Symbol* s) {
    ir::NameBlock b = nameblock(P, s);
    if (ir::Output* o = irsink(P)) o->name(b);
}

// Looks the code up in kTypeRows after enums are looked through. Arrays and functions count as
// int, and a code with no row gives 0.
uint8_t irtypecode(TypeNode* t) {
    t = basetype(t);
    uint16_t code = t ? t->code : 0;
    if (code == ty::Array || code == ty::Function) code = ty::Int;
    for (const TypeRow& r : kTypeRows)
        if (r.parser == code) return r.file;
    return 0;
}

void puttype(Parser& P, TypeNode* t, uint16_t word) {
    t = basetype(t);
    uint8_t file = irtypecode(t);
    // An unknown code is reported and then written as char, so a record is still written.
    if (!file) {
        putdiag(P, "PANIC! bad type code: %x", t ? t->code : 0);
        file = ir::T_CHAR;
    }
    ir::TypeDescriptor d = ir::TypeDescriptor::of(file, word);
    // The extra descriptor fields depend on the file code: pointer attributes, bit position and
    // width, or struct size.
    if (file == ir::T_POINTER) d.ptrattr = t->pointerattr();
    if (ir::isbitfieldcode(file)) {
        d.bitpos = t->bitpos();
        d.bitwidth = t->bitwidth();
    }
    if (file == ir::T_STRUCT) d.size = t->size;
    if (ir::Output* o = irsink(P)) o->type(d);
}

// ---- declarations and data objects ----

void putdef(Parser& P, Symbol* s, int mode) {
    P.writer->def(P, *s, mode);
    // With mode 0, a symbol named exactly _asm gets no extern record; the five compared bytes
    // include the terminator.
    if (mode == 0 && namelength(s->name) == 4 && std::memcmp(nametext(s->name), "_asm", 5) == 0) return;
    // A symbol with both the Inline and Code attributes and a body gets no declaration record.
    if ((s->attributes & (attr::Inline | attr::Code)) == (attr::Inline | attr::Code) && s->body) return;
    uint32_t size = 0;
    // For a function, size is the returned aggregate's size. For a defined data symbol it is the
    // object's size. An extern or a void object gives 0.
    if (isfunction(s->type)) {
        uint16_t r = codeof(s->type->subtype);
        if (r == ty::Struct || r == ty::Union) size = typesize(P, s->type->subtype);
    } else if (mode && s->type && s->type->code != ty::Void) {
        size = typesize(P, s->type);
    }
    ir::NameBlock b = nameblock(P, s);
    if (ir::Output* o = irsink(P)) {
        // Mode 0 makes an extern record; otherwise bit 0x800 of mode makes a function record and
        // anything else a public one.
        o->u8(mode == 0 ? ir::R_EXTERN : (mode & 0x800) ? ir::R_FUNCTION : ir::R_PUBLIC);
        o->name(b);
        o->u16(s->attributes);
        o->u32(size);
    }
}

void putdatalabel(Parser& P, Symbol* s) {
    P.writer->datalabel(P, *s);
    ir::NameBlock b = nameblock(P, s);
    ir::Output* o = irsink(P);
    if (!o) return;
    // Placed data writes its address from s->value. Other data writes its alignment class, and
    // adds the attribute word only when it is nonzero.
    if (s->sclass == sc::Placed) {
        o->u8(ir::R_ABSOLUTE);
        o->u8(0);
        o->name(b);
        o->u32(s->value);
    } else if (s->attributes == 0) {
        o->u8(ir::R_DATA);
        o->u8(static_cast<uint8_t>(alignclass(s->type)));
        o->name(b);
    } else {
        o->u8(ir::R_DATAATTR);
        o->u8(static_cast<uint8_t>(alignclass(s->type)));
        o->u16(s->attributes);
        o->name(b);
    }
}

void putlitlabel(Parser& P, uint32_t label, int align) {
    P.writer->litlabel(P, label, align);
    if (ir::Output* o = irsink(P)) {
        o->u8(ir::R_LITERAL);
        // The alignment is written as the caller's class, on the same scale that alignclass
        // returns.
        o->u8(static_cast<uint8_t>(align));
        o->u16(0);
        o->name(ir::NameBlock::label(static_cast<uint16_t>(label)));
    }
}

void putvalue(Parser& P, uint32_t value, int size) {
    P.writer->value(P, value, size);
    if (ir::Output* o = irsink(P)) {
        o->u8(ir::R_VALUE);
        o->u8(static_cast<uint8_t>(size));
        o->u32(value);
    }
}

void putdouble(Parser& P, double value, int size) {
    P.writer->floating(P, value, size);
    if (ir::Output* o = irsink(P)) {
        uint64_t bits;
        // The double's raw bit pattern is copied out, so the record carries its bits rather than a
        // text form.
        std::memcpy(&bits, &value, sizeof bits);
        o->u8(ir::R_DOUBLE);
        o->u8(static_cast<uint8_t>(size));
        o->u64(bits);
    }
}

// Pieces of at most 255 bytes; the last is always shorter, so a text of
// 255 bytes (or none) ends with an empty piece.
void putbytes(Parser& P, const unsigned char* text, size_t length) {
    P.writer->bytes(P, text, static_cast<uint32_t>(length));
    ir::Output* o = irsink(P);
    if (!o) return;
    // A null text counts as empty, which still yields one empty piece.
    std::string_view all(reinterpret_cast<const char*>(text), text ? length : 0);
    size_t at = 0;
    for (;;) {
        std::string_view piece = cut255(all.substr(at));
        o->u8(ir::R_BYTES);
        o->text8(piece);
        at += piece.size();
        // A full piece means more may follow, so the loop runs again. For example, 300 bytes give
        // pieces of 255 and 45, and 255 bytes give 255 and 0.
        if (piece.size() < 255) break;
    }
}

void putreserve(Parser& P, uint32_t count) {
    P.writer->reserve(P, count);
    if (ir::Output* o = irsink(P)) {
        o->u8(ir::R_ZEROS);
        o->u32(count);
    }
}

void putenddata(Parser& P) {
    P.writer->enddata(P);
    if (ir::Output* o = irsink(P)) o->u8(ir::R_ENDDATA);
}

uint32_t literallabel(Parser& P, Literal* l, bool floating) {
    // A label is given on first request and kept in the literal; a floating literal takes four
    // consecutive labels.
    if (!l->label) {
        l->label = nextlabel(P);
        if (floating)
            for (int k = 0; k < 3; ++k) nextlabel(P);
    }
    return l->label;
}

void putaddress(Parser& P, ExprNode* e, int size) {
    P.writer->address(P, *e, size);
    uint8_t code = size == 1 ? ir::R_ADDR8 : size == 2 ? ir::R_ADDR16 : ir::R_ADDR32;
    ir::NameBlock b;
    uint32_t value = e->value;
    // A symbol with a named class is referenced by name, with e->value as the offset. Any other
    // symbol has its own value added to the offset, and the sum is written as a plain number with
    // an empty name block.
    if ((e->leafbits & leaf::Symbol) && e->sym) {
        if (isnamedclass(e->sym->sclass))
            b = nameblock(P, e->sym);
        else
            value = e->sym->value + e->value;
    } else if ((e->leafbits & leaf::Literal) && e->lit) {
        // A literal is referenced by its label, which is given here if it has none yet.
        b = ir::NameBlock::label(static_cast<uint16_t>(literallabel(P, e->lit, false)));
    }
    if (ir::Output* o = irsink(P)) {
        o->u8(code);
        o->name(b);
        o->u32(value);
    }
}

// The literal flush: each labelled entry's data, once per form. A floating
// constant has the labels n to n + 6; only its float (n + 4) and double
// (n + 6) forms are ever used, as no declaration makes the other floating
// types.
void putliterals(Parser& P) {
    P.writer->literals(P);
    // Nothing is flushed once errors are counted, and the written bits stay clear for a later
    // call.
    if (P.errors) return;
    for (Literal* l = P.names.pool; l; l = l->link) {
        if (!l->label) continue;
        // used marks the forms that were referenced, and written marks the forms already flushed,
        // so a repeated flush skips them.
        uint8_t& used = l->flags[0];
        uint8_t& written = l->flags[1];
        if (used & 0x0F) {
            double v = 0;
            // The literal's bytes are read as a double only when they are exactly the size of one;
            // otherwise 0 is written.
            if (l->bytes.size() == sizeof v) std::memcpy(&v, l->bytes.data(), sizeof v);
            for (int k = 2; k < 4; ++k) {
                // k of 2 and 3 gives bits 4 and 8, which are also the byte sizes passed to
                // putdouble: 4 for float and 8 for double.
                uint8_t b = static_cast<uint8_t>(1u << k);
                if (!(used & b) || (written & b)) continue;
                written |= b;
                putlitlabel(P, l->label + 2u * k, alignclass(b == 8 ? P.types.dbl : P.types.flt));
                putdouble(P, v, b);
                putenddata(P);
            }
        } else if (!(written & 0x80)) {
            written |= 0x80;
            putlitlabel(P, l->label, 0);
            // An empty literal still gets one zero byte, so its label has data.
            if (l->bytes.empty())
                putvalue(P, 0, 1);
            else
                putbytes(P, l->bytes.data(), l->bytes.size());
            putenddata(P);
        }
    }
}

}  // namespace cpppc
