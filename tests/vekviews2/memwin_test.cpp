// Memory windows: line texts, change marks, scrolling, clicks, editing,
// dumps and the caption, over a memory kept in a map.
#include <gtest/gtest.h>

#include "fakeenv.h"
#include "vek/core/target/memory.h"

using namespace vek::views;

namespace {

// Drops each Esc together with the character after it, so the result has the columns the window
// shows. An Esc as the final character is dropped alone.
std::string plain(const std::string& s) {
    std::string t;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == Esc) ++i;
        else t += s[i];
    return t;
}

// Puts eight bytes of varied kinds at 0x100: two letters, 0x80, 0xFF, 0x7F, a blank, a newline and
// a lower-case letter. Addresses not set read as zero, as the line at 0x108 below shows.
struct MemWindows : ::testing::Test {
    FakeWorld world;
    MemEnv env = world.env();
    void SetUp() override {
        const uint8_t b[] = {0x41, 0x42, 0x80, 0xFF, 0x7F, 0x20, 0x0A, 0x61};
        for (uint32_t i = 0; i < 8; ++i) world.bytes[0x100 + i] = b[i];
    }
    // Builds a one-line data window at 0x100 and returns its text.
    std::string firstline(int size, int format, bool ascii) {
        MemoryWindow w = datawindow(0x100, size, format, ascii);
        w.visiblelines = 1;
        buildmemlines(w, env);
        return w.lines[0];
    }
};

TEST_F(MemWindows, DataLinesForEachSizeAndFormat) {
    // Bytes and halfwords print unsigned in decimal (0x80ff gives 33023), but words print signed
    // in twelve columns. The ASCII column shows letters and the blank, and a dot for the rest.
    // Binary bytes fit four to a line, so only four characters, AB.., appear.
    struct Case { int size, format; bool ascii; const char* text; } cases[] = {
        {1, FmtHex, true, "00000100 41 42 80 ff 7f 20 0a 61 AB... .a"},
        {2, FmtHex, false, "00000100 4142 80ff 7f20 0a61 "},
        {4, FmtHex, false, "00000100 414280ff 7f200a61 "},
        {1, FmtOctal, false, "00000100 101 102 200 377 177 040 012 141 "},
        {2, FmtOctal, false, "00000100 040502 100377 077440 005141 "},
        {1, FmtDecimal, false, "00000100 065 066 128 255 127 032 010 097 "},
        {2, FmtDecimal, false, "00000100 16706 33023 32544 02657 "},
        {4, FmtDecimal, false, "00000100 001094877439 002132806241 "},
        {1, FmtBinary, true, "00000100 01000001 01000010 10000000 11111111 AB.."},
        {2, FmtBinary, false, "00000100 0100000101000010 1000000011111111 "},
    };
    for (const Case& c : cases) EXPECT_EQ(firstline(c.size, c.format, c.ascii), c.text) << c.size << "/" << c.format;
    world.setlong(0x100, 0xFFFFFFFF);
    EXPECT_EQ(firstline(4, FmtDecimal, false), "00000100 -00000000001 002132806241 ");
    world.setlong(0x100, 0x80000000);
    // The sign takes the first column: 0x80000000 prints as -02147483648.
    EXPECT_EQ(firstline(4, FmtDecimal, false), "00000100 -02147483648 002132806241 ");
}

TEST_F(MemWindows, OnlyValuesChangedSinceTheRebuildAreColoured) {
    MemoryWindow w = datawindow(0x100, 2, FmtHex, false);
    w.visiblelines = 2;
    buildmemlines(w, env);
    // Only 0x103 changes, so only the element 80ff, now 8000, is wrapped in escape pairs.
    world.bytes[0x103] = 0x00;
    buildmemlines(w, env);
    EXPECT_EQ(w.lines[0], "00000100 4142 \x01\x0a" "8000\x01\x09 7f20 0a61 ");
    EXPECT_EQ(w.lines[1], "00000108 0000 0000 0000 0000 ");
    buildmemlines(w, env);   // still changed against the baseline
    EXPECT_NE(w.lines[0].find('\x01'), std::string::npos);
    // Setting rebuild makes the current values the new baseline, so the marks vanish.
    w.rebuild = true;
    buildmemlines(w, env);
    EXPECT_EQ(w.lines[0], "00000100 4142 8000 7f20 0a61 ");
}

TEST_F(MemWindows, DataScrollingStepsEightBytesAndWraps) {
    MemoryWindow w = datawindow(0, 1, FmtBinary, false);
    ASSERT_EQ(w.bytesperline, 4);
    w.visiblelines = 5;
    buildmemlines(w, env);
    // A scroll steps 8 bytes even though the window shows 4 per line. It rebuilds the lines
    // without leaving rebuild set.
    ASSERT_TRUE(scrollmem(w, env, LineDown));
    EXPECT_EQ(w.start, 8u);
    EXPECT_TRUE(w.rebuild == false && w.lines[0].rfind("00000008 ", 0) == 0);
    // A page is the five visible lines of 8 bytes: 8 + 40 = 48.
    scrollmem(w, env, PageDown);
    EXPECT_EQ(w.start, 48u);
    w.start = 0;
    scrollmem(w, env, LineUp);
    // Line up from 0 wraps to the top of the address space. The shown addresses, 4 bytes a line,
    // wrap back through 0 on the third line.
    EXPECT_EQ(w.start, 0xFFFFFFF8u);
    EXPECT_EQ(w.lines[0].substr(0, 9), "fffffff8 ");
    EXPECT_EQ(w.lines[2].substr(0, 9), "00000000 ");
    world.running = true;
    // While the target runs, scrolling is refused and start stays as it was.
    EXPECT_FALSE(scrollmem(w, env, LineDown));
    EXPECT_EQ(w.start, 0xFFFFFFF8u);
}

TEST_F(MemWindows, CodeWindowScrolling) {
    MemoryWindow w = codewindow(0);
    w.visiblelines = 3;
    buildmemlines(w, env);
    // With four-byte instructions, three lines start at 0, 4 and 8. table also holds 12, where a
    // fourth line would begin, and end matches it.
    EXPECT_EQ(w.lines[0], "00000000 \x01\x0bnop\x01\x09");
    EXPECT_EQ(w.table, (std::vector<uint32_t>{0, 4, 8, 12}));
    EXPECT_EQ(w.end, 12u);
    scrollmem(w, env, LineUp);
    EXPECT_EQ(w.start, 0u);
    // Line up at 0 does not wrap, but page up does, to 0xFFFFFFFC, and line down from there wraps
    // forward to 0.
    scrollmem(w, env, PageUp);
    EXPECT_EQ(w.start, 0xFFFFFFFCu);
    scrollmem(w, env, LineDown);
    EXPECT_EQ(w.start, 0u);
    // Line up near 0 stops at the start itself.
    world.length = [](uint32_t) { return 2u; };
    // With two-byte instructions, line up from 3 lands on 1.
    w.start = 3;
    scrollmem(w, env, LineUp);
    EXPECT_EQ(w.start, 1u);
    w.start = 1;
    scrollmem(w, env, LineUp);
    EXPECT_EQ(w.start, 0u);
    // Nothing before the start decodes to its own distance: back 8.
    w.start = 0x1000;
    // 0xFFE decodes as 4 bytes and 0xFFC as 2, so neither instruction ends exactly at 0x1000.
    world.length = [](uint32_t a) { return a == 0xFFE ? 4u : a == 0xFFC ? 2u : 4u; };
    scrollmem(w, env, LineUp);
    EXPECT_EQ(w.start, 0xFF8u);
    world.length = [](uint32_t a) { return a == 0x1000 ? 2u : 4u; };
    w.start = 0x1000;
    // With a two-byte instruction at 0x1000, page down lands on 0x1002, whose nop shows once the
    // escape pairs are stripped.
    scrollmem(w, env, PageDown);
    EXPECT_EQ(w.start, 0x1002u);
    EXPECT_EQ(plain(w.lines[0]), "00001002 nop");
}

TEST_F(MemWindows, CodeWindowClicks) {
    MemoryWindow w = codewindow(0x1000);
    w.visiblelines = 2;
    world.length = [](uint32_t) { return 2u; };
    buildmemlines(w, env);
    // With two-byte instructions, the line decodes as a branch to its own address.
    EXPECT_EQ(plain(w.lines[0]), "00001000 se_b 0x1000");
    // A click in the address columns, 0 to 7, yields a break command for that line's address; with
    // W it yields a watch command.
    MemClick c = memclick(w, env, 0, 3, 0);
    EXPECT_EQ(c.what, MemClick::Command);
    EXPECT_EQ(c.text, "break @0x1000");
    EXPECT_EQ(memclick(w, env, 1, 0, KeyW).text, "watch @0x1002");
    world.events[0x1000] = 0;   // disabled
    // With an event on the line, modifier keys pick event commands 801 to 803, and no key asks for
    // the event popup.
    c = memclick(w, env, 0, 7, KeyShift);
    EXPECT_EQ(c.what, MemClick::EventCommand);
    EXPECT_EQ(c.eventcmd, 801);
    EXPECT_EQ(memclick(w, env, 0, 7, KeyCtrl).eventcmd, 802);
    EXPECT_EQ(memclick(w, env, 0, 7, KeyCtrl | KeyShift).eventcmd, 803);
    EXPECT_EQ(memclick(w, env, 0, 7, 0).what, MemClick::EventPopup);
    // Column 8, the blank after the address, does nothing.
    EXPECT_EQ(memclick(w, env, 0, 8, 0).what, MemClick::Nothing);
    c = memclick(w, env, 0, 9 + 7, 0);   // inside "0x1000"
    EXPECT_EQ(c.what, MemClick::Symbol);
    EXPECT_EQ(c.text, "0x1000");
    EXPECT_EQ(memclick(w, env, 0, 9 + 4, 0).what, MemClick::Nothing);   // the blank
    // Clicks past the text do nothing. While the target runs, a click on the address beeps.
    EXPECT_EQ(memclick(w, env, 0, 40, 0).what, MemClick::Nothing);
    world.running = true;
    EXPECT_EQ(memclick(w, env, 0, 3, 0).what, MemClick::Beep);
}

TEST_F(MemWindows, TypingOverValues) {
    world.bytes[0x100] = 0x3F;
    MemoryWindow w = datawindow(0x100, 1, FmtHex, true);
    w.visiblelines = 2;
    buildmemlines(w, env);
    EXPECT_FALSE(edittype(w, env, '1'));   // no edit: beep
    editstart(w, 0, 11);                   // the blank after the first byte
    EXPECT_EQ(w.edit, NoEdit);
    // Column 9 is the first digit of the byte at 0x100.
    EXPECT_EQ(memclick(w, env, 0, 9, 0).what, MemClick::Edit);
    // The first digit changes only the shown text. Nothing is written until the element's last
    // digit is typed.
    EXPECT_TRUE(edittype(w, env, '1'));
    EXPECT_EQ(w.lines[0].substr(9, 2), "1f");
    EXPECT_TRUE(world.writes.empty());
    EXPECT_EQ(world.get(0x100), 0x3F);
    // The second digit writes the byte once, as 0x1A, counts one update and moves the caret past
    // the blank at column 11 to the next byte.
    EXPECT_TRUE(edittype(w, env, 'a'));
    EXPECT_EQ(world.get(0x100), 0x1A);
    EXPECT_EQ(world.writes.size(), 1u);
    EXPECT_EQ(world.updates, 1);
    EXPECT_EQ(w.caretcol, 12);   // the blank skipped
    EXPECT_TRUE(edittype(w, env, 'x'));   // not a digit: ignored
    EXPECT_EQ(world.writes.size(), 1u);
    // A pending digit is written by Return.
    EXPECT_TRUE(edittype(w, env, '7'));
    EXPECT_TRUE(edittype(w, env, '\r'));
    // The pending 7 replaced only the top digit of 0x42, so Return writes 0x72.
    EXPECT_EQ(world.get(0x101), 0x72);
    EXPECT_EQ(w.edit, NoEdit);
}

TEST_F(MemWindows, DigitsThatOverflowTheElementBeep) {
    MemoryWindow w = datawindow(0x100, 1, FmtDecimal, false);   // 065 066 ...
    w.visiblelines = 1;
    buildmemlines(w, env);
    editstart(w, 0, 9);
    EXPECT_FALSE(edittype(w, env, '3'));   // 365
    EXPECT_FALSE(edittype(w, env, '2'));   // 265
    // Digits that would push the byte past 255 are refused; a 1 gives 165.
    EXPECT_TRUE(edittype(w, env, '1'));    // 165
    EXPECT_TRUE(edittype(w, env, '\r'));
    EXPECT_EQ(world.get(0x100), 165);
    MemoryWindow o = datawindow(0x100, 1, FmtOctal, false);   // 101
    o.visiblelines = 1;
    buildmemlines(o, env);
    editstart(o, 0, 9);
    EXPECT_FALSE(edittype(o, env, '7'));   // 701 > 0377
    world.setlong(0x100, 0xFFFFFFFF);
    // Words in decimal are signed: 0xFFFFFFFF shows as -00000000001, with the sign at column 9.
    MemoryWindow d = datawindow(0x100, 4, FmtDecimal, false);   // -00000000001
    d.visiblelines = 1;
    buildmemlines(d, env);
    editstart(d, 0, 9);
    EXPECT_FALSE(edittype(d, env, '5'));   // over the minus sign
    editstart(d, 0, 10);
    EXPECT_FALSE(edittype(d, env, '2'));   // -20000000001: beyond a word
    editstart(d, 0, 11);
    // At column 11 the value becomes -2000000001. It fits a signed word and is written big-endian
    // as its two's complement.
    EXPECT_TRUE(edittype(d, env, '2'));    // -02000000001
    EXPECT_TRUE(edittype(d, env, '\r'));
    EXPECT_EQ(uint32_t(world.get(0x100)) << 24 | world.get(0x101) << 16 | world.get(0x102) << 8 | world.get(0x103),
              uint32_t(-2000000001));
}

TEST_F(MemWindows, WordsAreWrittenOnceAfterTheLastDigit) {
    MemoryWindow w = datawindow(0x100, 4, FmtHex, false);
    w.visiblelines = 1;
    buildmemlines(w, env);
    editstart(w, 0, 9);
    // Each of the eight digits is accepted, but the word is written only once, after the last
    // digit, as four bytes at 0x100. The caret moves past the blank to column 18.
    for (char c : std::string("deadbeef")) ASSERT_TRUE(edittype(w, env, c));
    ASSERT_EQ(world.writes.size(), 1u);
    EXPECT_EQ(world.writes[0], (std::pair<uint32_t, int>{0x100, 4}));
    EXPECT_EQ(w.caretcol, 18);   // first digit of the next word
    // Right from the last digit of an element lands on the next one's first.
    editstart(w, 0, 16);
    EXPECT_TRUE(editarrow(w, env, KeyRight));
    EXPECT_EQ(w.caretcol, 18);
    EXPECT_TRUE(editarrow(w, env, KeyLeft));
    EXPECT_EQ(w.caretcol, 16);
    // Typing past the last element of the last line ends the edit.
    editstart(w, 0, 25);
    // Column 25 is the last digit of the second word. The 0 completes and writes that word, the
    // edit then ends, and the remaining digits change nothing.
    for (char c : std::string("0123")) edittype(w, env, c);
    EXPECT_EQ(w.edit, NoEdit);
    EXPECT_EQ(world.writes.size(), 2u);
    // Moving out of the client beeps.
    editstart(w, 0, 9);
    // The window has one visible line, so moving up or down would leave it.
    EXPECT_FALSE(editarrow(w, env, KeyUp));
    EXPECT_FALSE(editarrow(w, env, KeyDown));
}

TEST_F(MemWindows, TypingInTheAsciiColumn) {
    MemoryWindow w = datawindow(0x100, 1, FmtBinary, true);   // 4 bytes a line
    w.visiblelines = 2;
    buildmemlines(w, env);
    // first is the first ASCII column, here 45, after the address and four binary values. last is
    // the fourth ASCII column, matching the four bytes per line.
    const int first = w.lineChars + 9, last = w.lineChars + 8 + w.bytesperline;
    // first + 1 is the byte at 0x101.
    EXPECT_EQ(memclick(w, env, 0, first + 1, 0).what, MemClick::Edit);
    EXPECT_EQ(w.edit, AsciiEdit);
    EXPECT_TRUE(edittype(w, env, 'z'));
    EXPECT_EQ(world.get(0x101), 'z');
    // The typed byte updates both its binary value and its ASCII character.
    EXPECT_EQ(w.lines[0], "00000100 01000001 01111010 10000000 11111111 Az..");
    EXPECT_FALSE(edittype(w, env, 0x1B));   // Escape is not written
    // Characters above 127 are also refused, and neither refusal writes.
    EXPECT_FALSE(edittype(w, env, char(200)));
    EXPECT_EQ(world.writes.size(), 1u);
    // The column wraps at the line's last ASCII column.
    editstart(w, 0, last);
    EXPECT_TRUE(editarrow(w, env, KeyRight));
    EXPECT_EQ(w.caretrow, 1);
    EXPECT_EQ(w.caretcol, first);
    EXPECT_TRUE(editarrow(w, env, KeyLeft));
    EXPECT_EQ(w.caretrow, 0);
    EXPECT_EQ(w.caretcol, last);
    EXPECT_EQ(w.edit, AsciiEdit);
    // Typing at the last column writes 0x103 and moves on to the next row's first column.
    EXPECT_TRUE(edittype(w, env, 'q'));
    EXPECT_EQ(world.get(0x103), 'q');
    EXPECT_EQ(w.caretrow, 1);
    EXPECT_EQ(w.caretcol, first);
}

TEST_F(MemWindows, AScrollDropsAPendingDigit) {
    MemoryWindow w = datawindow(0x100, 1, FmtHex, false);
    w.visiblelines = 1;
    buildmemlines(w, env);
    editstart(w, 0, 9);
    edittype(w, env, '0');
    // The pending 0 at the first digit is discarded, not written, and the edit ends.
    scrollmem(w, env, LineDown);
    EXPECT_EQ(w.edit, NoEdit);
    EXPECT_TRUE(world.writes.empty());
}

TEST_F(MemWindows, SRecordDumps) {
    for (uint32_t a = 0x100; a <= 0x120; ++a) world.bytes[a] = uint8_t(a);
    const std::string s = srecdump(env, 0x100, 0x120);
    // The first record is S1 with count 0x23 (two address bytes, 32 data bytes and the checksum),
    // then address 0100, then the data.
    std::string want = "S1230100";
    for (int i = 0; i < 32; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", i);
        want += b;
    }
    // The checksum is the one's complement of the low byte of the sum of the count, address and
    // data bytes.
    unsigned sum = 0x23 + 0x01 + 0x00;
    for (int i = 0; i < 32; ++i) sum += unsigned(i);
    char c[8];
    std::snprintf(c, sizeof c, "%02X\n", ~sum & 0xFF);
    want += c;
    // The 33rd byte, 0x20 at 0x0120, makes a short record: 04 + 01 + 20 + 20 = 0x45, complemented
    // to 0xBA.
    want += "S104012020BA\nS903FFFFFE\n";
    EXPECT_EQ(s, want);
    // An end beyond 0xFFFF switches to three-byte addresses, S2 records and an S8 end. The sum 06
    // + 00 + FF + FF = 0x204 has the low byte 04, complemented to FB.
    EXPECT_EQ(srecdump(env, 0xFFFF, 0x10000), "S20600FFFF0000FB\nS804FFFFFFFE\n");
    // A start past the end dumps only the end record.
    EXPECT_EQ(srecdump(env, 0x200, 0x100), "S903FFFFFE\n");
    const std::string top = srecdump(env, 0xFFFFFFF0, 0xFFFFFFFF);
    // The top 16 bytes need four-byte addresses: S3 with count 0x15 (4 + 16 + 1) and an S7 end,
    // with no wrap past 0xFFFFFFFF.
    EXPECT_EQ(top, "S315FFFFFFF000000000000000000000000000000000FD\nS705FFFFFFFFFE\n");
}

TEST_F(MemWindows, CodeAndDataDumps) {
    world.length = [](uint32_t a) { return a == 0x100 ? 2u : 4u; };
    // The two-byte instruction at 0x100 shows four hex digits padded to the width of eight. The
    // line at 0x106 still starts inside the range, and 0x108 and 0x109 read as zero.
    const std::string code = codedump(env, 0x100, 0x106);
    EXPECT_EQ(code, "00000100  4142" + std::string(14, ' ') + "se_b 0x100\n"
                    "00000102  80ff7f20          nop\n"
                    "00000106  0a610000          nop\n");
    // A dump at the top of the address space stops there instead of wrapping to 0.
    EXPECT_EQ(codedump(env, 0xFFFFFFFC, 0xFFFFFFFF), "fffffffc  00000000          nop\n");
    MemoryWindow w = datawindow(0x100, 2, FmtHex, true);
    EXPECT_EQ(datadump(w, env, 0x100, 0x108), "00000100 4142 80ff 7f20 0a61 AB... .a\n");
    EXPECT_EQ(datadump(w, env, 0xFFFFFFF8, 0xFFFFFFFF), "fffffff8 0000 0000 0000 0000 ........\n");
    // A reversed range gives an empty dump.
    EXPECT_EQ(datadump(w, env, 0x108, 0x100), "");
}

TEST_F(MemWindows, DumpToAnUnwritablePath) {
    std::string error;
    // The failure is reported through the callback, naming the path.
    EXPECT_FALSE(writedump("/nonexistent-dir/x.mem", "x", [&](const std::string& e) { error = e; }));
    EXPECT_EQ(error, "Can't write /nonexistent-dir/x.mem");
}

TEST(MemCaption, Texts) {
    // A function name of . is left out, and without a file only the program shows. The true flag
    // reduces the caption to Vek.
    EXPECT_EQ(maincaption(false, "prog.o", "main", "main.c", 12), "Vek (prog.o)  main():main.c:12 ");
    EXPECT_EQ(maincaption(false, "prog.o", ".", "main.c", 3), "Vek (prog.o)  main.c:3 ");
    EXPECT_EQ(maincaption(false, "prog.o", "", "", 0), "Vek (prog.o)");
    EXPECT_EQ(maincaption(false, "", "", "", 0), "Vek ");
    EXPECT_EQ(maincaption(true, "prog.o", "main", "main.c", 1), "Vek");
}

TEST(MemPeek, WindowsMakeNoPages) {
    vek::Memory mem;
    mem.putlong(0x2000, 0x12345678);
    const size_t pages = mem.pagecount();
    MemEnv env;
    env.peek = [&mem](uint32_t a) { return mem.peekbyte(a); };
    for (uint32_t i = 0; i < 1000; ++i) {
        // The starts step 4294967 apart, spreading 1000 windows over the 32-bit space. Reads go
        // through peekbyte, so pagecount must not grow.
        MemoryWindow w = datawindow(i * 4294967u, 4, FmtHex, true);
        w.visiblelines = 8;
        buildmemlines(w, env);
    }
    MemoryWindow w = datawindow(0x2000, 4, FmtHex, false);
    w.visiblelines = 2;
    buildmemlines(w, env);
    EXPECT_EQ(w.lines[0].substr(0, 18), "00002000 12345678 ");
    // 10000 page downs read far more memory, still without adding a page.
    for (int i = 0; i < 10000; ++i) scrollmem(w, env, PageDown);
    EXPECT_EQ(mem.pagecount(), pages);
    EXPECT_EQ(mem.peeklong(0x2000), 0x12345678u);
}

TEST(MapList, OneLinePerSectionWithItsSize) {
    const std::vector<MapSection> sections = {
        {".text", 0x1000, 0x1001}, {"a_very_long_section_name", 0x2000, 0x2000}, {"all", 0, 0xFFFFFFFF}};
    // Sizes are end - start + 1: 2 for .text and 4294967296 for the whole space, which needs more
    // than 32 bits. Names are cut to 16 characters and padded to 17 columns.
    EXPECT_EQ(maptext(sections),
              "  \x01\x03.text            \x01\x01" "0x00001000  0x00001001 (\x01\x02" "2\x01\x01 bytes) \n"
              "  \x01\x03" "a_very_long_sect \x01\x01" "0x00002000  0x00002000 (\x01\x02" "1\x01\x01 bytes) \n"
              "  \x01\x03" "all              \x01\x01" "0x00000000  0xffffffff (\x01\x02" "4294967296\x01\x01 bytes) \n");
    // what the list window shows: each escape pair takes no column
    EXPECT_EQ(plain(maptext({{".sconst", 0x100, 0x163}})), "  .sconst          0x00000100  0x00000163 (100 bytes) \n");
}

}  // namespace

