// The walk over an object file's structure (see objwalk.h). It reads the
// image with checked accessors only, so a damaged file gives a problem line
// instead of a crash, and it re-walks each relocation stream the way a
// loader would.
#include "toollib/objwalk.h"

#include <cstdarg>
#include <cstdio>

namespace tl {

namespace {

struct Reader {
    const std::vector<uint8_t>& img;
    // Checks that n bytes from at lie inside the image without ever computing at + n, so a huge
    // offset read from the file cannot wrap around. With a 100-byte image, ok(96, 4) holds and
    // ok(97, 4) fails.
    bool ok(size_t at, size_t n) const { return at <= img.size() && n <= img.size() - at; }
    // Reads the most significant byte first. Every caller first passes ok() for these four bytes,
    // directly or through a larger record check.
    uint32_t u32(size_t at) const {
        return static_cast<uint32_t>(img[at]) << 24 | static_cast<uint32_t>(img[at + 1]) << 16 |
               static_cast<uint32_t>(img[at + 2]) << 8 | img[at + 3];
    }
};

// Output longer than the 511 characters that fit in buf is cut off by vsnprintf, which always ends
// the text.
std::string objfmt(const char* f, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// Keeps printable ASCII except backslash and double quote, and writes every other byte as \xNN. A
// name byte 0x0A becomes "\x0a", so the description stays on one line and can be quoted. The
// caller must have checked the range with ok().
std::string objtext(const std::vector<uint8_t>& img, size_t at, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = img[at + i];
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') s.push_back(static_cast<char>(c));
        else s += objfmt("\\x%02x", c);
    }
    return s;
}

// The number of data bytes that a relocation patches, from the low four bits of its code. Code
// 0x1C gives 12, which gives 4. A result of 0 marks an unknown code, which the walk reports.
unsigned fieldsize(unsigned code) {
    switch (code & 15) {
    case 0: case 4: case 6: case 10: return 1;
    case 1: case 7: case 11: return 2;
    case 12: case 15: return 4;
    default: return 0;
    }
}

// The bytes that follow the reference of a relocation and that the description shows as " high".
unsigned extrabytes(unsigned code) {
    switch (code & 15) {
    case 4: case 6: case 8: case 10: return 3;
    case 5: case 7: case 9: case 11: return 2;
    default: return 0;
    }
}

}  // namespace

// The header is 28 bytes. Byte 0 is the magic, bytes 1 and 2 are the family and variant, and byte
// 3 counts the sections. Three pairs of count, offset and size follow as big-endian words: one for
// the symbols and one for the debug records.
ObjectWalk walkobject(const std::vector<uint8_t>& img, bool describe, bool sameorigins) {
    ObjectWalk r;
    Reader rd{img};
    auto problem = [&](const std::string& p) { r.problems.push_back(p); };
    if (!rd.ok(0, 28)) {
        problem("file shorter than its header");
        return r;
    }
    // anything else is no object file: there is nothing to show
    if (img[0] != 0xCC && img[0] != 0xCD) {
        problem("bad magic byte");
        return r;
    }
    unsigned nsect = img[3];
    uint32_t nsym = rd.u32(4), symoff = rd.u32(8), symsize = rd.u32(12);
    uint32_t ndbg = rd.u32(16), dbgoff = rd.u32(20), dbgsize = rd.u32(24);
    if (describe) r.text += objfmt("header: magic %02x family %u variant %u sections %u\n", img[0], img[1], img[2], nsect);
    if (describe) r.text += objfmt("symbols: count %u offset %u size %u\n", nsym, symoff, symsize);
    if (describe) r.text += objfmt("debug: count %u offset %u size %u\n", ndbg, dbgoff, dbgsize);
    // symbol names first, so that relocation records can name them
    std::vector<std::string> symnames;
    {
        // This pass only collects names so that relocations can name their targets. It stops
        // without a problem, because the second symbol pass reports bad records.
        size_t at = symoff;
        for (uint32_t k = 0; k < nsym; k++) {
            // A symbol record is a 4-byte value, a flags byte, a section byte, a name length at
            // byte 6, and then the name.
            if (!rd.ok(at, 7) || !rd.ok(at + 7, img[at + 6])) break;
            symnames.push_back(objtext(img, at + 7, img[at + 6]));
            at += 7 + img[at + 6];
        }
    }
    for (unsigned k = 0; k < nsect; k++) {
        // Section records follow the header at 40 bytes each, so section 2 starts at 28 + 40 = 68.
        size_t rec = 28 + 40 * static_cast<size_t>(k);
        if (!rd.ok(rec, 40)) {
            problem(objfmt("section record %u outside the file", k + 1));
            break;
        }
        unsigned attr = img[rec];
        // The name field holds at most 14 bytes, whatever its length byte says.
        unsigned namelen = img[rec + 1] > 14 ? 14 : img[rec + 1];
        uint32_t doff = rd.u32(rec + 16), dsize = rd.u32(rec + 20), roff = rd.u32(rec + 24),
                 rsize = rd.u32(rec + 28), origin = rd.u32(rec + 32);
        if (describe) r.text += objfmt("section %u %s attr %02x data %u+%u reloc %u+%u origin %08x\n", k + 1,
                      objtext(img, rec + 2, namelen).c_str(), attr, doff, dsize, roff, rsize, origin);
        // A record holds a second origin at offset 36.
        if (sameorigins && rd.u32(rec + 36) != origin) problem(objfmt("section %u: the two origins differ", k + 1));
        // a loader would wrap what passes the top of the address space onto 0
        if (uint64_t{origin} + dsize > uint64_t{1} << 32)
            problem(objfmt("section %u: data past address 0xFFFFFFFF", k + 1));
        // The origin check above still applies to bss.
        if (attr & 0x01) continue;  // bss: no bytes in the file
        if (!rd.ok(doff, dsize) || !rd.ok(roff, rsize)) {
            problem(objfmt("section %u: data or relocations outside the file", k + 1));
            continue;
        }
        // Dumps the data 16 bytes per line, each line led by its offset within the section.
        for (uint32_t i = 0; describe && i < dsize; i += 16) {
            r.text += objfmt("  %04x:", i);
            for (uint32_t j = i; j < i + 16 && j < dsize; j++) r.text += objfmt(" %02x", img[doff + j]);
            r.text += "\n";
        }
        // pos is the offset in the section data that the relocation stream has reached so far.
        uint32_t pos = 0;
        size_t at = roff, end = roff + rsize;
        while (at < end) {
            uint8_t b = img[at];
            if (b == 0) {
                if (describe) r.text += objfmt("  reloc %04x: empty record\n", pos);
                at++;
                continue;
            }
            // Bytes 0x01 to 0x3F are short skips that advance pos by their own value.
            if (b < 0x40) {
                if (describe) r.text += objfmt("  skip %u\n", b);
                pos += b;
                at++;
            } else if (b < 0x80) {
                if (at + 1 >= end) {
                    problem(objfmt("section %u: long skip cut off", k + 1));
                    break;
                }
                // A long skip takes its high byte from the low six bits. The bytes 0x41 0x10 skip
                // 1 * 256 + 16 = 272.
                uint32_t n = (b & 0x3Fu) * 256 + img[at + 1];
                if (describe) r.text += objfmt("  skip %u\n", n);
                pos += n;
                at += 2;
            } else {
                // The low five bits are the code, and bit 4 of them means relative. Bit 0x20
                // selects a two-byte reference instead of a one-byte one.
                unsigned code = b & 0x1F;
                bool two = b & 0x20;
                size_t need = 1 + (two ? 2 : 1);
                if (at + need > end) {
                    problem(objfmt("section %u: relocation record cut off", k + 1));
                    break;
                }
                unsigned ref = two ? img[at + 1] * 256u + img[at + 2] : img[at + 1];
                at += need;
                std::string what;
                // References 1 to nsect name sections, and those above name symbols in table
                // order. With 3 sections, reference 5 is symnames[1], the second symbol. A
                // reference past the names collected so far is a problem.
                if (ref >= 1 && ref <= nsect) what = objfmt("section %u", ref);
                else if (ref > nsect && ref - nsect <= symnames.size()) what = "symbol " + symnames[ref - nsect - 1];
                else {
                    what = objfmt("reference %u", ref);
                    problem(objfmt("section %u: reference %u names nothing", k + 1, ref));
                }
                std::string extra;
                // Code 15 carries a descriptor byte. When that byte is nonzero, a 4-byte value
                // follows it.
                if ((code & 15) == 15) {
                    if (at >= end) {
                        problem(objfmt("section %u: descriptor cut off", k + 1));
                        break;
                    }
                    unsigned desc = img[at++];
                    extra = objfmt(" descriptor %02x", desc);
                    if (desc) {
                        if (at + 4 > end) {
                            problem(objfmt("section %u: value cut off", k + 1));
                            break;
                        }
                        extra += objfmt(" value %08x", rd.u32(at));
                        at += 4;
                    }
                } else if (unsigned n = extrabytes(code)) {
                    if (at + n > end) {
                        problem(objfmt("section %u: extra bytes cut off", k + 1));
                        break;
                    }
                    extra = " high";
                    for (unsigned i = 0; i < n; i++) extra += objfmt(" %02x", img[at + i]);
                    at += n;
                }
                // pos advances by the patched field, so fields and skips together must stay within
                // dsize.
                unsigned size = fieldsize(code);
                if (describe) r.text += objfmt("  reloc %04x: code %u%s %s size %u%s\n", pos, code & 15, (code & 0x10) ? " relative" : "",
                              what.c_str(), size, extra.c_str());
                if (size == 0) problem(objfmt("section %u: unknown relocation code %u", k + 1, code));
                pos += size;
            }
            // The check follows every record, so the first one that runs past the data ends the
            // walk of this stream.
            if (pos > dsize) {
                problem(objfmt("section %u: relocation stream passes the section size (%u > %u)", k + 1, pos, dsize));
                break;
            }
        }
    }
    // This second pass bounds each record by both the file and symsize and reports the first
    // failure.
    size_t at = symoff;
    if (!rd.ok(symoff, symsize)) problem("symbol records outside the file");
    // When the table lies outside the file, the loop never runs, and the one problem above stands
    // for it.
    for (uint32_t k = 0; k < nsym && rd.ok(symoff, symsize); k++) {
        if (!rd.ok(at, 7) || !rd.ok(at + 7, img[at + 6]) || at + 7 + img[at + 6] > symoff + symsize) {
            problem(objfmt("symbol record %u outside its table", k + 1));
            break;
        }
        if (describe) r.text += objfmt("symbol %u value %08x flags %02x section %u %s\n", nsect + k + 1, rd.u32(at), img[at + 4],
                      img[at + 5], objtext(img, at + 7, img[at + 6]).c_str());
        // Section numbers from 0 to nsect pass this check.
        if (img[at + 5] > nsect) problem(objfmt("symbol %u: section %u does not exist", nsect + k + 1, img[at + 5]));
        at += 7 + img[at + 6];
    }
    // The records must fill symsize exactly. An empty table (nsym 0) is never held to its size.
    if (rd.ok(symoff, symsize) && at != symoff + symsize && nsym) problem("symbol table size does not match its records");
    at = dbgoff;
    if (!rd.ok(dbgoff, dbgsize)) problem("debug records outside the file");
    // Debug records share the symbol record layout and are bounded the same way, but they are
    // numbered from 0.
    for (uint32_t k = 0; k < ndbg && rd.ok(dbgoff, dbgsize); k++) {
        if (!rd.ok(at, 7) || !rd.ok(at + 7, img[at + 6]) || at + 7 + img[at + 6] > dbgoff + dbgsize) {
            problem(objfmt("debug record %u outside its table", k));
            break;
        }
        if (describe) r.text += objfmt("debug %u address %08x kind %u section %u \"%s\"\n", k, rd.u32(at), img[at + 4], img[at + 5],
                      objtext(img, at + 7, img[at + 6]).c_str());
        at += 7 + img[at + 6];
    }
    // The same exact-fill rule as the symbol table.
    if (rd.ok(dbgoff, dbgsize) && at != dbgoff + dbgsize && ndbg) problem("debug table size does not match its records");
    return r;
}

}  // namespace tl
