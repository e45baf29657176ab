// Browser texts, list files and the function switch.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "vek/core/debuginfo/debuginfo.h"
#include "vek/core/support/symbols.h"
#include "vek/views/model/browsers.h"
#include "vek/views/model/listtext.h"

using namespace vek;
using namespace vek::views;

namespace {

// Opens the golden file in binary mode, so line endings are compared byte for byte against the
// generated text.
std::string golden(const char* name) {
    std::ifstream in(std::string(VEKVIEWS_GOLDEN) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// main.c: main, tick (inactive), a file-scope record; util.c: twice; a
// duplicate file that lists nowhere.
struct Program {
    // Owns every record: the files and their functions through di.files, and each function's start
    // LineRecord through di.store, which FunctionRecord::start points into.
    DebugInfo di;
    Program() {
        // Returns a raw pointer to the new FileRecord. The pointer stays valid as di.files grows
        // because each record sits in its own unique_ptr.
        auto file = [&](const char* name, uint32_t flags) {
            auto f = std::make_unique<FileRecord>();
            f->name = name;
            f->flags = flags;
            di.files.push_back(std::move(f));
            return di.files.back().get();
        };
        // Each function gets a fresh LineRecord holding only its start address. That address is
        // what the lists print after "at".
        auto func = [&](FileRecord* f, const char* name, const char* ret, const char* args, uint32_t addr, bool active) {
            auto fn = std::make_unique<FunctionRecord>();
            fn->file = f, fn->name = name, fn->rettext = ret, fn->argtext = args, fn->active = active;
            auto rec = std::make_unique<LineRecord>();
            rec->address = addr;
            fn->start = rec.get();
            di.store.push_back(std::move(rec));
            f->funcs.push_back(std::move(fn));
        };
        FileRecord* m = file("main.c", 0);
        func(m, "main", "int ", "void", 0x1000, true);
        func(m, "tick", "void ", "int n", 0x1040, false);
        func(m, ".", "", "", 0x1080, true);
        FileRecord* u = file("util.c", 0);
        func(u, "twice", "int ", "int x", 0x2000, true);
        // The duplicate file is left out of the file list but still appears at the end of the
        // function list, as the next test checks.
        FileRecord* d = file("dup.c", fileflag::Duplicate);
        func(d, "other", "int ", "", 0x3000, true);
    }
};

}  // namespace

TEST(Browsers, ListFilesMatchTheirGoldenFiles) {
    Program p;
    EXPECT_EQ(filelistfile(p.di), golden("files.fls"));
    // the function lists include the functions of files hidden elsewhere
    std::string fns = funclistfile(p.di);
    EXPECT_NE(fns.find("dup.c"), std::string::npos);
    // The expected text is the golden function list plus a trailing dup.c section. The empty
    // argument text of other prints as "()".
    std::string want = golden("functions.fns") + "\n\tFunctions in file: dup.c\n\tint other() at 0x3000\n\n";
    EXPECT_EQ(fns, want);
    // The print form carries no "\tint main" entry, so it differs from the list-file form checked
    // above.
    EXPECT_EQ(funclistprint(p.di).find("\tint main"), std::string::npos);
}

TEST(Browsers, FileBrowserLinesOpenTheirFiles) {
    Program p;
    TextBuffer b;
    b.assign(filebrowsertext(p.di));
    b.reindex();
    EXPECT_EQ(b.lines(), 4);
    auto hit = hittest(b.line(2), 0, 10);
    EXPECT_EQ(hit.letter, 'F');
    EXPECT_EQ(hit.tag, "main.c");
}

TEST(Browsers, FunctionSwitchRunsTheCommandAndKeepsTheLine) {
    Program p;
    TextBuffer b;
    b.assign(funcbrowsertext(p.di, "main.c", true));
    b.reindex();
    EXPECT_EQ(plaintext(b.line(2)), "Functions in file: main.c");
    std::string_view on = b.line(3), off = b.line(4);
    EXPECT_EQ(plaintext(on), " (on)   int main(void) at 0x1000");
    EXPECT_EQ(plaintext(off), " (off)  void tick(int n) at 0x1040");
    // switchcommand reads the on/off marker at the line start: on gives "deact" and off gives
    // "activ", each followed by the name and "()".
    EXPECT_EQ(switchcommand(on), "deact main()");
    EXPECT_EQ(switchcommand(off), "activ tick()");
    EXPECT_EQ(hittest(on, 0, 3).letter, 'S');
    // Both switch texts are 13 bytes, so overwrite can swap the marker in place and the text from
    // offset 13 onward stays untouched.
    EXPECT_EQ(switchtext(true).size(), 13u);
    EXPECT_EQ(switchtext(false).size(), 13u);
    std::string before(b.line(3).substr(13));
    EXPECT_EQ(b.overwrite(3, switchtext(false)), 13u);
    EXPECT_EQ(b.line(3).substr(13), before);
    EXPECT_EQ(switchcommand(b.line(3)), "activ main()");
    // With false the text leaves out the byte sequence searched for here.
    EXPECT_EQ(funcbrowsertext(p.di, "main.c", false).find("\x15" "E"), std::string::npos);
}

TEST(Browsers, SymbolsListSortsStablyByName) {
    ProgramSymbol::Owned a = ProgramSymbol::make("zeta", 0x10), b = ProgramSymbol::make("Alpha", 0x20),
                         c = ProgramSymbol::make("alpha", 0x30), dot = ProgramSymbol::make(".time");
    // b gets no section and so prints as "absolute". a and c go through places to get a segment
    // name and an owner.
    a->section = c->section = 1;
    SymbolPlaces places;
    places.sectionname = [](uint8_t) { return std::string(".text"); };
    // Only the symbol at 0x10 reports a source file, which prints as "in:" rather than "in object
    // file:".
    places.owner = [](uint32_t v, uint8_t, bool& source) {
        source = v == 0x10;
        return std::string(v == 0x10 ? "main.c" : "crt.o");
    };
    std::string t = symbolstext({a.get(), b.get(), c.get(), dot.get()}, true, places);
    TextBuffer buf;
    buf.assign(t);
    buf.reindex();
    // Three lines, sorted by name with "Alpha" before "alpha" before "zeta". The ".time" symbol
    // does not appear.
    ASSERT_EQ(buf.lines(), 3);
    EXPECT_EQ(plaintext(buf.line(1)), "  0x00000020  Alpha  absolute  ");
    EXPECT_EQ(plaintext(buf.line(2)), "  0x00000030  alpha in segment .text in object file: crt.o  ");
    EXPECT_EQ(plaintext(buf.line(3)), "  0x00000010  zeta in segment .text in: main.c  ");
}
