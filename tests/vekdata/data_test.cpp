// The data and display commands on the fixture program.
#include "datafixture.h"

#include <algorithm>
#include <filesystem>

#include "vek/command/control/sessionfile.h"
#include "vek/core/target/memory.h"

using Data = DataFixture;

TEST_F(Data, EvalShowsSymbolMemoryInEachSize) {
    session->target.mem.putlong(0x4000, 0x11223344);
    vek::defsym("datum", 0x4000);
    EXPECT_EQ(run("x /F:B datum\nx /F:W datum\nx /F:L datum\nx datum"),
              "    [datum].b = 17\n    [datum].w = 4386\n    [datum].l = 287454020\n    datum = 16384\n");
    EXPECT_EQ(run("x /Q gi"), "");
    EXPECT_EQ(run("x /F:Q datum"), "#error: Wrong Format for /F: Q datum\n");
    EXPECT_EQ(run("x /K gi"), "#error: Unknown Option K gi\n");
}

TEST_F(Data, UpdateAssignsAndShowsOldAndNew) {
    session->target.mem.putlong(fx::GI, 0);
    EXPECT_EQ(run("u gi = 5"), "    int gi = 0 => 5\n");
    EXPECT_EQ(getlong(fx::GI), 5u);
    run("u gi 3.7");
    EXPECT_EQ(getlong(fx::GI), 3u);
    input.push_back("42");
    run("u gi ?");
    EXPECT_EQ(getlong(fx::GI), 42u);
    run("u .v = 5");
    EXPECT_EQ(run("x .v"), "    .v = 5\n");
    EXPECT_EQ(run("u d = 2"), "    double d = 1500.0 => 2.0\n");
    EXPECT_EQ(run("u ll = -1\nx /x ll"), "    long long ll = 81985529216486895 => -1\n    ll = 0xffffffffffffffff\n");
    EXPECT_EQ(run("u ull = us\nu ll = -2.5\nx ull, ll"), "    unsigned long long ull = 18446744073709551615 => 65535\n"
                                                  "    long long ll = -1 => -2\n    ull = 65535\n    ll = -2\n");
    EXPECT_EQ(run("u pt = 1"), "#error: expression not updatable: pt\n");
    EXPECT_EQ(run("u gi = \"x\""), "#error: illegal type: gi\n");
}

// A number is read whole, however many digits it has, or refused; a value
// that is not the whole rest of the statement writes nothing.
TEST_F(Data, UpdateReadsANumberWholeOrWritesNothing) {
    struct Case {
        const char* value;
        uint32_t written;   // or, with an error, the value stays
        const char* error;
    };
    const Case cases[] = {
        {"0b00000000000000000000000000110111", 55, nullptr},   // 34 characters
        {"0b0000000000000000001", 1, nullptr},                  // 19 binary digits
        {"000000000000000000000000012", 10, nullptr},
        {"0x000000000000000000000000ff", 255, nullptr},
        {"'\\n'", 10, nullptr},
        {"'\\351'", 0xffffffe9, nullptr},
        {"5 6", 0, "syntax error: 5 6"},
        {"12ab", 0, "syntax error: 12ab"},
        {"0b012", 0, "syntax error: 0b012"},
        {"1.5.2", 0, "syntax error: 1.5.2"},
        {"0x100000000", 0, "value too large: 0x100000000"},
        {"99999999999", 0, "value too large: 99999999999"},
        // a base with no digit is no number
        {"0x", 0, "syntax error: 0x"},
        {"0X", 0, "syntax error: 0X"},
        {"0b", 0, "syntax error: 0b"},
        {"-0x", 0, "syntax error: -0x"},
        {"0xl", 0, "syntax error: 0xl"},
    };
    for (const Case& c : cases) {
        session->target.mem.putlong(fx::GI, 0x5a5a5a5a);
        const std::string out = run(std::string("u gi = ") + c.value);
        if (c.error) {
            EXPECT_EQ(out, std::string("#error: ") + c.error + "\n") << c.value;
            EXPECT_EQ(getlong(fx::GI), 0x5a5a5a5au) << c.value;
        } else {
            EXPECT_EQ(getlong(fx::GI), c.written) << c.value << ": " << out;
        }
    }
    // (the rest of a line after the statement is the next statement's)
    EXPECT_EQ(run("u gi = 7; x gi"), "    int gi = 1515870810 => 7\n    gi = 7\n");
}

// What x prints of a variable in each display letter, written back with
// u, leaves it showing the same text: the Update dialog's OK on its own
// field. A text the evaluator cannot take (a 64-bit number, a structure)
// is refused and changes nothing.
TEST_F(Data, AValueShownInEachFormatWritesItselfBack) {
    const std::pair<const char*, uint32_t> vars[] = {
        {"c", fx::C},   {"sc", fx::SC}, {"uc", fx::UC},   {"bf", fx::BF}, {"s", fx::S},   {"us", fx::US},
        {"gi", fx::GI}, {"u", fx::U},   {"l", fx::L},     {"ul", fx::UL}, {"fl", fx::F},  {"b", fx::B},
        {"d", fx::D},   {"ll", fx::LL}, {"ull", fx::ULL}, {"e", fx::E},   {"e2", fx::E2}, {"cp", fx::CP},
        {"*cp", fx::TEXT},
    };
    // the Update dialog's formats (Character and String as eval takes them)
    const char* letters[] = {"", "C", "b", "o", "d", "u", "x", "S"};
    std::vector<std::string> wrong;
    size_t refused = 0, written = 0;
    for (const auto& [name, address] : vars)
        for (const char* letter : letters) {
            // a character that needs an escape, in what *cp shows
            session->target.mem.putlong(fx::TEXT, 0x0A5C2700);
            const std::string x = std::string("x ") + (*letter ? std::string("/") + letter + " " : "") + name;
            std::string shown = run(x);
            shown = shown.substr(shown.find(" = ") + 3);
            shown.pop_back();
            std::vector<uint8_t> before(8);
            for (uint32_t k = 0; k < 8; ++k) before[k] = getbyte(address + k);
            const std::string out = run(std::string("u ") + name + " = " + shown);
            std::string again = run(x);
            again = again.substr(again.find(" = ") + 3);
            again.pop_back();
            if (out.find("#error") != std::string::npos) {
                ++refused;
                for (uint32_t k = 0; k < 8; ++k)
                    if (getbyte(address + k) != before[k]) wrong.push_back(x + ": refused (" + out + ") but written");
            } else {
                ++written;
                if (again != shown) wrong.push_back(x + ": " + shown + " written, " + again + " shown");
            }
        }
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // (every format of the integers, floats, enumerations and strings; the
    // numbers of a long long above 32 bits, which the evaluator does not
    // take, and an unknown enumerator's text are refused)
    EXPECT_GE(written, 139u);
    EXPECT_LE(refused, 13u);
}

TEST_F(Data, UpdateWritesStringsWithoutNul) {
    session->target.mem.putlong(fx::MSG, 0x41414141);
    EXPECT_EQ(run("u msg = \"a\\n\""), "");
    EXPECT_EQ(getlong(fx::MSG), 0x610A4141u);
    input.push_back("xy");
    run("u msg = \"b\", ?s");
    EXPECT_EQ(getlong(fx::MSG), 0x62787941u);
}

TEST_F(Data, MessFormatsArguments) {
    EXPECT_EQ(run("mess \"v=%d\\n\" 5"), "v=5\n");
    EXPECT_EQ(run("mess \"%z%%\""), "z%");
    EXPECT_EQ(run("mess \"%x,%d\" 255, gi"), "0x000000ff,-5");
    EXPECT_EQ(run("mess v=%d"), "#error: Missing \" \n");
}

TEST_F(Data, DumpFillAndModify) {
    EXPECT_EQ(run("mm /l 0x1000 0x11223344\ndump /b 0x1000, 4"),
              "00001000 11 22 33 44 00 00 00 00 00 00 00 00 00 00 00 00 \n");
    EXPECT_EQ(run("dump /w /a 0x1000, 16"), "00001000 1122 3344 0000 0000 0000 0000 0000 0000 .\"3D............\n");
    EXPECT_EQ(run("dump 0x1000 0x1000"), "#error:  Wrong Range for DUMP \n");
    EXPECT_EQ(run("fill 0x1000, 0, 1"), "#error:  Illegal count (zero) \n");
    EXPECT_EQ(run("fill 0x1010 0x100f 1"), "#error:  Wrong Range for FILL \n");
    EXPECT_EQ(run("dump /k 0"), "#error:  Unknown Option k 0\n");
    // a range of no whole number of elements is refused whole (Refusals):
    // neither a tail left as it was nor an element past the end
    run("fill /w /v 0x2000, 3, 0xabcd\nfill /l 0x2000 0x2008 7");
    EXPECT_EQ(getlong(0x2000), 0u);
    EXPECT_EQ(getlong(0x2004), 0u);
    EXPECT_EQ(getbyte(0x2008), 0u);
    EXPECT_EQ(run("fill /w /v 0x2000, 4, 0xabcd"), "");
    EXPECT_EQ(getlong(0x2000), 0xABCDABCDu);
    run("fill /l 0x2100 0x2107 0x01020304");
    EXPECT_EQ(getlong(0x2104), 0x01020304u);
    EXPECT_EQ(getbyte(0x2108), 0u);
}

// A dump is cut at the top of memory; a fill past it is refused (see
// AWritePastTheTopOfMemoryIsRefused), one up to it is written.
TEST_F(Data, ADumpStopsAtTheTopOfMemory) {
    EXPECT_EQ(run("fill 0xfffffffe, 0x10, 7"), "#error:  Wrong Range for FILL : past the top of memory\n");
    EXPECT_EQ(run("fill 0xfffffffe, 2, 7"), "");
    EXPECT_EQ(getbyte(0xFFFFFFFF), 7u);
    EXPECT_EQ(getbyte(0), 0u);
    EXPECT_EQ(run("dump 0xfffffff0, 0x100"),
              "fffffff0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07 07 \n");
    // a line that starts short of the top ends there: nothing of address 0
    // (which holds 9 here) is shown as if it came after 0xFFFFFFFF
    run("mm 0 9");
    EXPECT_EQ(run("dump /a 0xfffffff8, 8"), "fffffff8 00 00 00 00 00 00 07 07                         ........\n");
    EXPECT_EQ(run("dump /l 0xfffffffa 0xffffffff"), "fffffffa 00000000" + std::string(28, ' ') + "\n");
    EXPECT_EQ(run("dump /w /f:d 0xfffffffe, 2"), "fffffffe 01799" + std::string(43, ' ') + "\n");
}

TEST_F(Data, StackListsFramesWithArguments) {
    EXPECT_EQ(run("stack"), "g()\nf(a=3)\nmain()\n");
    d->current = 1;
    EXPECT_EQ(run("stack"), "f(a=3)\nmain()\n");
    EXPECT_EQ(d->current, 1);
}

TEST_F(Data, FilesAndFunctions) {
    const std::string funcs = run("funcs /v");
    EXPECT_NE(funcs.find("Functions in file: fx.c\n"), std::string::npos) << funcs;
    EXPECT_NE(funcs.find(" (on)   int f(int a) at 0x"), std::string::npos) << funcs;
    EXPECT_NE(run("funcs fx.c").find(" (on)   g() at "), std::string::npos);
    EXPECT_EQ(run("funcs nofile.c"), "#error: incorrect argument: nofile.c\n");
    EXPECT_NE(run("files").find("fx.c"), std::string::npos);
}

// What one command may print, write or wait is bounded and said: negative
// counts, addresses and counts with a fraction, ranges above the limit, and
// flags or widths in a message format are refused before anything happens,
// and the rest of the line is not run.
struct Refusal {
    const char* line;
    const char* output;
};

class Refusals : public DataFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, AreSaidAndChangeNothing) {
    session->target.mem.putlong(0x0, 0x11111111);
    EXPECT_EQ(run(GetParam().line), GetParam().output);
    EXPECT_EQ(getlong(0x0), 0x11111111u);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, Refusals,
    ::testing::Values(
        Refusal{"pause -1; x 1", "#error: pause: incorrect argument: -1\n"},
        Refusal{"pause 2s; x 1", "#error: pause: incorrect argument: 2s\n"},
        Refusal{"pause 4294967296; x 1", "#error: pause: incorrect argument: 4294967296\n"},
        Refusal{"pause 99999999999999999999; x 1", "#error: pause: incorrect argument: 99999999999999999999\n"},
        Refusal{"dump 0, -1", "#error:  Wrong Size or End Address for DUMP : negative count\n"},
        Refusal{"dump 0, 0x100001", "#error:  Wrong Range for DUMP : more than 1048576 bytes at once\n"},
        Refusal{"dump 0 0xffffffff", "#error:  Wrong Range for DUMP : more than 1048576 bytes at once\n"},
        Refusal{"dump 0.5, 4", "#error:  Wrong Start Address for DUMP : not an integer\n"},
        Refusal{"fill 0 1e999 5", "#error:  Wrong Size or End Address for DUMP : not an integer\n"},
        Refusal{"fill 0, -2, 5", "#error:  Wrong Size or End Address for DUMP : negative count\n"},
        Refusal{"fill /w 0 0x7fffffff 5", "#error:  Wrong Range for FILL : more than 16777216 bytes at once\n"},
        Refusal{"fill /r 0, 0x1000001", "#error:  Wrong Range for FILL : more than 16777216 bytes at once\n"},
        Refusal{"fill /w /v 0x2000, 3, 0xabcd",
                "#error:  Wrong Range for FILL : 3 bytes are no whole number of 2-byte elements\n"},
        Refusal{"fill /w 0x2000 0x2004 1", "#error:  Wrong Range for FILL : 5 bytes are no whole number of 2-byte elements\n"},
        Refusal{"fill /l 0x2000, 6, 7", "#error:  Wrong Range for FILL : 6 bytes are no whole number of 4-byte elements\n"},
        Refusal{"fill /l /r 0x2000 0x2008", "#error:  Wrong Range for FILL : 9 bytes are no whole number of 4-byte elements\n"},
        Refusal{"mm 1.5 7", "#error:  Wrong Start Address for FILL : not an integer\n"},
        Refusal{"mess \"%5d\" gi = 1", "#error: mess: incorrect argument: %5d (no flags or widths)\n"},
        Refusal{"mess \"a%-x\" 1; x 2", "a#error: mess: incorrect argument: %-x (no flags or widths)\n"},
        Refusal{"x 1 mm 0 0", "    1 = 1\n#error: missing ';': mm 0 0\n"},
        Refusal{"x arr[0#100000000]", "#error: value too large: arr[0#100000000]\n"},
        Refusal{"x arr[1#-1]", "#error: incorrect argument: arr[1#-1]\n"}));

TEST_F(Data, BoundsStillTakeWhatFits) {
    EXPECT_EQ(run("fill /l 0x3000, 0x1000000, 7"), "");
    EXPECT_EQ(getlong(0x3000), 7u);
    EXPECT_EQ(getlong(0x1002FFC), 7u);
    EXPECT_EQ(getlong(0x1003000), 0u);
    EXPECT_EQ(run("dump 0x4000 0x400f"), run("dump 0x4000, 16"));
    EXPECT_EQ(run("fill -16, 16, 1\nmm -1 2\ndump /b -16, 16"),
              "fffffff0 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 02 \n");
    EXPECT_EQ(run("mess \"%d%%\" 50"), "50%");
    EXPECT_EQ(run("x arr[0#2]"), "    arr[0#2] = {1, 2}\n");
}

// ---- writes made whole or not at all, and said when refused

// Across two blocks of touched memory of which only the first may still
// come into being: fill, u (a value, a text), an assignment in x and mm
// write nothing, not the part below the bound. Elements that do not fit
// the range (a /l fill of 2 bytes, a word at the top of memory) are said.
TEST_F(Data, AWriteThatTheBoundRefusesInPartWritesNothing) {
    vek::Memory& mem = session->target.mem;
    mem.setmemorylimit(mem.touched() + vek::TouchBlock);
    EXPECT_EQ(run("fill 0x50000ff8 0x50001007 5"), "#error: memory file overflow\n");
    EXPECT_EQ(run("u *(double *)0x50000ffc = 1.5"), "#error: memory file overflow\n");
    // (the read of the old value is refused first)
    EXPECT_EQ(run("x *(int *)0x50000ffe = 9"),
              "#error: memory file overflow\n#error: memory file overflow: *(int *)0x50000ffe = 9\n");
    EXPECT_EQ(run("x *(char *)0x50000ff0 = 1; u (char *)0x50000ff0 = \"0123456789abcdefghij\""),
              "    *(char *)0x50000ff0 = 1 = 1\n#error: memory file overflow\n");
    EXPECT_EQ(getbyte(0x50000ff8), 0u);
    EXPECT_EQ(getlong(0x50000ffc), 0u);
    EXPECT_EQ(getbyte(0x50000ff1), 0u);
    EXPECT_EQ(run("fill /l 0x2000, 2, 7"), "#error:  Wrong Range for FILL : shorter than one element (4 bytes)\n");
    EXPECT_EQ(run("mm /l 0xfffffffe 5"), "#error:  Wrong Range for FILL : shorter than one element (4 bytes)\n");
    EXPECT_EQ(getbyte(0x2000), 0u);
    EXPECT_EQ(getbyte(0xfffffffe), 0u);
}

// An object or a counted range past the top of the address space would
// wrap to address 0 (the vectors): it is refused whole, read or written,
// as mm refuses a word there; a dump is cut at the top.
TEST_F(Data, AnObjectPastTheTopOfMemoryIsNeitherReadNorWritten) {
    const struct {
        const char* command;
        const char* error;
    } cases[] = {
        {"u *(int *)0xfffffffe = 0x11223344", "#error: address out of bounds: *(int *)0xfffffffe\n"},
        {"u *(double *)0xfffffffc = 1.5", "#error: address out of bounds: *(double *)0xfffffffc\n"},
        {"x *(short *)0xffffffff = 7", "#error: address out of bounds: *(short *)0xffffffff = 7\n"},
        {"u (char *)0xfffffffe = \"abc\"", "#error: address out of bounds: (char *)0xfffffffe\n"},
        {"fill 0xfffffff0, 0x20, 0x33", "#error:  Wrong Range for FILL : past the top of memory\n"},
        // nor is such an object read
        {"x *(double *)0xfffffffc", "#error: address out of bounds: *(double *)0xfffffffc\n"},
        {"x *(int *)0xfffffffe + 1", "#error: address out of bounds: *(int *)0xfffffffe + 1\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.command), c.error) << c.command;
    EXPECT_EQ(run("x sizeof(*(double *)0xfffffffc)"), "    sizeof(*(double *)0xfffffffc) = 8\n");   // not read
    for (uint32_t a : {0u, 1u, 0xfffffff0u, 0xfffffffcu, 0xffffffffu}) EXPECT_EQ(getbyte(a), 0u) << a;
    EXPECT_EQ(run("fill 0xfffffff0, 0x10, 0x33; u *(char *)0xffffffff = 5"), "    char *(char *)0xffffffff = 51 => 5\n");
    EXPECT_EQ(getlong(0xfffffff0), 0x33333333u);
    EXPECT_EQ(getbyte(0xffffffff), 5u);
}

// A text longer than the array it is written into is refused (what
// follows the array is another variable); one that fits is written.
TEST_F(Data, ATextLongerThanItsArrayIsRefused) {
    EXPECT_EQ(run("u msg = \"0123456789\""), "#error: Too many array elements: msg holds 6, the text has 10\n");
    EXPECT_EQ(getlong(fx::MSG), 0x68656C6Cu);   // "hell"
    EXPECT_EQ(run("u msg = \"abcdef\""), "");
    EXPECT_EQ(getlong(fx::MSG + 2), 0x63646566u);
    // a bit-field's declaration shows its width, not its place, and its
    // type as a declaration names it (a char unit's field is unsigned)
    EXPECT_EQ(run("u bf = 1"), "    unsigned char bf:3 = 7 => 1\n");
}

// One writer to a file: the journal, the output, a channel, a written
// command file and a session do not write where another one writes.
TEST_F(Data, TwoWritersOfOneFileAreRefused) {
    vek::usesessionfiles(*d, vek::headlesswindows("settings.ini"));
    run("record j.txt");
    EXPECT_EQ(run("output j.txt"),
              "#error: Can't Open j.txt for output redirection: the file is the command journal\n");
    EXPECT_EQ(run("fopen /c:1 j.txt"), "#error: Can't Open:j.txt: the file is the command journal\n");
    EXPECT_EQ(run("write j.txt"), "#error: cannot create file j.txt: the file is the command journal\n");
    EXPECT_EQ(run("session j.txt"), "#error: Can't Write Session File: ./j.txt: the file is the command journal\n");
    EXPECT_EQ(run("remove j.txt"), "#error: Can't remove file: j.txt: the file is the command journal\n");
    run("record");
    EXPECT_EQ(dir->read("j.txt"),
              "output j.txt\nfopen /c:1 j.txt\nwrite j.txt\nsession j.txt\nremove j.txt\nrecord\n");
    run("output o.txt");
    EXPECT_EQ(run("record o.txt"), "#error: cannot create file o.txt: the file is open for output\n");
    EXPECT_EQ(run("remove o.txt"), "#error: Can't remove file: o.txt: the file is open for output\n");
    run("fopen /c:2 c.txt");
    EXPECT_EQ(run("fopen /c:3 c.txt"), "#error: Can't Open:c.txt: the file is open as channel 2\n");
    EXPECT_EQ(run("fopen /ac:3 c.txt"), "#error: Can't Open:c.txt: the file is open as channel 2\n");
    EXPECT_EQ(run("output c.txt"), "#error: Can't Open c.txt for output redirection: the file is open as channel 2\n");
    EXPECT_EQ(run("remove ./c.txt"), "#error: Can't remove file: ./c.txt: the file is open as channel 2\n");
    // each channel is named by its own number, the one it has now
    run("fopen /c:0 d.txt");
    EXPECT_EQ(run("record d.txt"), "#error: cannot create file d.txt: the file is open as channel 0\n");
    run("fclose 2");
    run("fopen /c:9 c.txt");
    EXPECT_EQ(run("output /a c.txt"), "#error: Can't Open c.txt for output redirection: the file is open as channel 9\n");
    EXPECT_EQ(run("remove d.txt"), "#error: Can't remove file: d.txt: the file is open as channel 0\n");
    run("fclose 9");
    run("fclose 0");
    run("output");
    EXPECT_TRUE(dir->exists("o.txt") && dir->exists("c.txt"));
    // appending goes to no file through a link (nor replaces the link)
    dir->write("t.txt", "old\n");
    std::filesystem::create_symlink("t.txt", dir->dir() / "l.txt");
    EXPECT_EQ(run("output /a l.txt"),
              "#error: Can't Open l.txt for output redirection: a symbolic link (not appended to through it)\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir->dir() / "l.txt"));
    EXPECT_EQ(dir->read("t.txt"), "old\n");
}

// The stack of a runaway recursion is long: a stop asked for ends it.
TEST_F(Data, AStackEndsAtAStop) {
    vek::FunctionRecord* g = vek::findfunc(d->di(), "g", nullptr);
    for (int k = 0; k < 5000; ++k) d->frames.push_back(frame(g, 22, fx::GBase));
    d->current = int(d->frames.size()) - 1;
    d->flags.stop = 1;
    const std::string text = vek::stacktext(*d);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1024);
    EXPECT_EQ(text.substr(text.size() - 10), "(stopped)\n");
}
