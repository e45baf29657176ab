// The Registers, Stack and Disassembly windows without a screen, and the
// random fill.
#include <gtest/gtest.h>

#include "fakeenv.h"
#include "vek/command/data/data.h"
#include "vek/core/target/memory.h"
#include "vek/core/target/registers.h"
#include "vek/views/machinemodel/disasm.h"
#include "vek/views/machinemodel/regwin.h"
#include "vek/views/machinemodel/stackwin.h"

using namespace vek::views;

namespace {

// Each test gets its own RegisterFile. The sources built from it read and write that file, so a
// test checks an edit by reading the register back directly.
struct Registers : ::testing::Test {
    vek::RegisterFile regs;
    // The counts are fixed so the counter lines can be matched character for character: 1234
    // prints as 0000001234, and the cycle line shows 5, then 99. An edit of the instruction count
    // lands only in counter, which EditingInPlace reads back.
    RegSource src(int core) {
        RegSource s;
        // Core 1 adds 0x80 to every register index, so its r3 (index 4) is index 0x84, and the two
        // cores do not touch each other's registers.
        const unsigned bank = core ? 0x80 : 0;
        s.getreg = [this, bank](unsigned n) { return regs.getreg(n + bank); };
        s.storereg = [this, bank](unsigned n, uint32_t v) { regs.storereg(n + bank, v); };
        s.instructions = 1234;
        s.lastcycles = 5;
        s.cycles = 99;
        s.setinstructions = [this](uint32_t v) { counter = v; };
        return s;
    }
    uint32_t counter = 0;
    // Splits at each newline and keeps empty pieces, so a text with n newlines yields n+1 rows and
    // a RegField's line indexes the row the text shows. A trailing newline leaves an empty last
    // row.
    std::vector<std::string> textlines(const std::string& t) {
        std::vector<std::string> out(1);
        for (char c : t)
            if (c == '\n') out.emplace_back();
            else out.back() += c;
        return out;
    }
};

TEST_F(Registers, TextAndLayout) {
    // Index n gets the byte n repeated (index 10 gives 0x0a0a0a0a), so each printed value tells
    // which index it came from. The indices run from r0 at 1 to pc at 37, as names lists; index 0
    // is left alone.
    for (unsigned n = 1; n <= 37; ++n) regs.setreg(n, 0x01010101u * n);
    const std::string t = registertext(src(0));
    // r0's row also holds r8, r16 and r24: eight rows of four register columns.
    EXPECT_EQ(t.substr(0, 54), " r0:01010101   r8:09090909  r16:11111111  r24:19191919");
    EXPECT_NE(t.find("\n  r1:"), 0u);
    EXPECT_NE(t.find("\n r2:03030303  r10:0b0b0b0b  r18:13131313  r26:1b1b1b1b\n"), std::string::npos);
    EXPECT_NE(t.find("\n     xer:24242424  cr:23232323  ctr:22222222\n      lr:21212121  pc:25252525\n"),
              std::string::npos);
    // The counters sit two rows below the lr/pc row, as zero-padded ten-digit decimals:
    // instructions, then last and total cycles.
    EXPECT_TRUE(t.ends_with("\n\n   Instr.: 0000001234\n   Cycles: 0000000005 0000000099 "));
    const auto lines = textlines(t);
    const char* names[] = {"", "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12",
                           "r13", "r14", "r15", "r16", "r17", "r18", "r19", "r20", "r21", "r22", "r23", "r24",
                           "r25", "r26", "r27", "r28", "r29", "r30", "r31", "lr", "ctr", "cr", "xer", "pc"};
    // A field with reg 0 ends the table. Its columns are inclusive, so the length is last - first
    // + 1, which is eight for a hex value.
    for (const RegField& f : regfields()) {
        if (f.reg == 0) break;
        const std::string& l = lines.at(f.line);
        const std::string value = l.substr(f.valuefirst, size_t(f.valuelast - f.valuefirst + 1));
        // 0xFFFF marks the instruction counter field rather than a register index.
        if (f.reg == 0xFFFF) {
            EXPECT_EQ(value, "0000001234");
            continue;
        }
        char want[16];
        std::snprintf(want, sizeof want, "%08x", 0x01010101u * f.reg);
        EXPECT_EQ(value, want) << names[f.reg];
        const std::string label = l.substr(f.labelfirst, size_t(f.labellast - f.labelfirst + 1));
        EXPECT_NE(label.find(names[f.reg]), std::string::npos) << label;
    }
}

TEST_F(Registers, OnlyChangedCharactersAreMarked) {
    RegisterPane p;
    // The first paint of a fresh pane reports a change; repainting the same text reports none.
    EXPECT_TRUE(paintregs(p, registertext(src(0)), false));
    EXPECT_FALSE(paintregs(p, registertext(src(0)), false));
    regs.setreg(4, 0x10);   // r3
    // Setting r3 to 0x10 changes a single character of the text, so that '1' alone must carry a
    // change mark.
    ASSERT_TRUE(paintregs(p, registertext(src(0)), false));
    std::string marked;
    for (size_t i = 0; i < p.last.size(); ++i)
        if (p.changed[i]) marked += p.last[i];
    EXPECT_EQ(marked, "1");
}

TEST_F(Registers, EditingInPlace) {
    RegisterPane p;
    const RegSource s = src(0);
    EXPECT_EQ(regclick(p, s, 3, 4, false).what, RegClick::Edit);   // r3's first digit
    // A digit is stored at once and replaces the top nibble, so r3 becomes 0x10000000.
    EXPECT_TRUE(regtype(p, s, '1'));
    EXPECT_EQ(regs.getreg(4), 0x10000000u);
    // Seven more digits fill the rest of the value. After the eighth the caret goes back to the
    // first digit, so the F then overwrites the top nibble of 0x12345678.
    for (char c : std::string("2345678")) regtype(p, s, c);
    EXPECT_EQ(p.caretcol, 4);   // wrapped to the first digit
    EXPECT_TRUE(regtype(p, s, 'F'));
    EXPECT_EQ(regs.getreg(4), 0xF2345678u);
    // Non-hex characters are refused and leave the value alone. Return ends the edit, after which
    // digits are refused.
    EXPECT_FALSE(regtype(p, s, 'x'));
    EXPECT_TRUE(regtype(p, s, '\r'));
    EXPECT_FALSE(regtype(p, s, '1'));   // no edit
    // Row 3 column 1 is on the label, which asks for a dialog. Column 13 is in the blanks between
    // r3's value and r11's label.
    EXPECT_EQ(regclick(p, s, 3, 1, false).what, RegClick::Dialog);
    EXPECT_EQ(regclick(p, s, 3, 13, false).what, RegClick::Beep);   // between two fields
    EXPECT_EQ(regclick(p, s, 3, 4, true).what, RegClick::Beep);     // running
    // Row 12 is the cycle line, and column 25 falls inside its second number, the total. Row 20
    // lies past the text.
    EXPECT_EQ(regclick(p, s, 12, 25, false).what, RegClick::CycleEdit);
    EXPECT_EQ(regclick(p, s, 20, 25, false).what, RegClick::Nothing);
    // The instruction counter takes decimal digits only.
    EXPECT_EQ(regclick(p, s, 11, 11, false).what, RegClick::Edit);
    EXPECT_FALSE(regtype(p, s, 'a'));
    EXPECT_FALSE(regtype(p, s, '9'));   // 9000001234 is beyond 32 bits
    // With 1 as the top digit, 1000001234 fits in 32 bits and goes to setinstructions rather than
    // to a register.
    EXPECT_TRUE(regtype(p, s, '1'));
    EXPECT_EQ(counter, 1000001234u);
}

// The end of an edit tells the window's owner whether the pc moved since
// the edit began, however the edit ends: Return, or a double click (which
// must not take the pc anew before it ends the edit).
TEST_F(Registers, TheEndOfAnEditSaysWhetherThePcMoved) {
    RegisterPane p;
    RegSource s = src(0);
    std::vector<bool> ended;
    s.editended = [&](bool pcchanged) { ended.push_back(pcchanged); };
    const RegField* pc = nullptr;
    for (const RegField& f : regfields())
        if (f.reg == 37) pc = &f;
    ASSERT_NE(pc, nullptr);
    regs.setreg(37, 0x1000);
    // valuefirst + 5 is the sixth of pc's eight digits. Typing 208 there overwrites the last three
    // digits of 00001000, giving 0x1208.
    ASSERT_EQ(regclick(p, s, pc->line, pc->valuefirst + 5, false).what, RegClick::Edit);
    for (char c : std::string("208\r")) regtype(p, s, c);   // 0x00001208
    EXPECT_EQ(regs.getreg(37), 0x1208u);
    // Return ends the edit and reports true because the pc no longer holds 0x1000.
    EXPECT_EQ(ended, (std::vector<bool>{true}));
    ASSERT_EQ(regclick(p, s, pc->line, pc->valuefirst + 5, false).what, RegClick::Edit);
    regtype(p, s, '3');
    // A click in the same field during an edit ends that edit instead of starting another. The
    // typed 3 is already stored, making 00001308.
    EXPECT_EQ(regclick(p, s, pc->line, pc->valuefirst, false).what, RegClick::EndEdit);
    EXPECT_EQ(regs.getreg(37), 0x1308u);
    EXPECT_EQ(ended, (std::vector<bool>{true, true}));
    // An edit of r3 ended by Return leaves the pc as it was, so false is reported.
    regclick(p, s, 3, 4, false);   // r3: the pc stays
    regtype(p, s, '\r');
    EXPECT_EQ(ended, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(regendedit(p, s));   // no edit: nothing to tell
    EXPECT_EQ(ended.size(), 3u);
}

TEST_F(Registers, CoreOneHasItsOwnBank) {
    regs.setreg(4, 0x11111111);
    regs.setreg(4 + 0x80, 0x22222222);
    // Core 1's text shows the value at index 0x84, not the 0x11111111 at index 4.
    EXPECT_NE(registertext(src(1)).find("r3:22222222"), std::string::npos);
    RegisterPane p;
    const RegSource s = src(1);
    regclick(p, s, 3, 4, false);
    // Typing at the first digit changes only core 1's copy: 0x22222222 becomes 0x32222222.
    regtype(p, s, '3');
    EXPECT_EQ(regs.getreg(4 + 0x80), 0x32222222u);
    EXPECT_EQ(regs.getreg(4), 0x11111111u);
}

TEST(StackWindow, LinesOffsetsAndTheSaveFile) {
    StackPane p;
    p.clientlines = 3;
    // Five entries yield four lines, because .(x) is left out, as both dumps below show. Three
    // client rows leave one line to scroll, so maxoffset is 1.
    setstacklines(p, {{"inner(1,2)", 3}, {".(x)", 2}, {"middle()", 1}, {"outer(7)", 0}, {"main()", -1}});
    ASSERT_EQ(p.lines.size(), 4u);
    EXPECT_EQ(p.maxoffset, 1);
    // The selected call on the top row, the oldest below the bottom.
    EXPECT_EQ(stackrow(p, 0), 0);
    // The starting offset of 1 puts the first line, the selected call, on row 0.
    EXPECT_EQ(p.lines[size_t(stackrow(p, 0))].text, "inner(1,2)");
    scrollstack(p, StackBottom);
    EXPECT_EQ(p.offset, 0);
    // The oldest call on the bottom row.
    EXPECT_EQ(stackrow(p, 2), 3);
    EXPECT_EQ(stackrow(p, 0), 1);
    scrollstack(p, StackLineUp);
    EXPECT_EQ(p.offset, 1);
    scrollstack(p, StackTop);
    EXPECT_EQ(stackrow(p, 0), 0);
    scrollstack(p, StackBottom);
    EXPECT_EQ(p.offset, 0);
    // A row with no line gives -1.
    EXPECT_EQ(stackrow(p, 5), -1);
    // The layout text adds a heading and a tab before each line; the print text is the bare lines.
    EXPECT_EQ(stacklayout(p), "\n\t\tStack Layout\n\n\tinner(1,2)\n\tmiddle()\n\touter(7)\n\tmain()\n");
    EXPECT_EQ(stackprint(p), "inner(1,2)\nmiddle()\nouter(7)\nmain()\n");
    StackPane few;
    few.clientlines = 5;
    setstacklines(few, {{"f()", 0}});
    EXPECT_EQ(stackrow(few, 4), 0);   // on the bottom line however few
    // One line in five rows gives 4 + 1 - 5 - 0 = 0 for row 4 and -4 for row 0, which is reported
    // as -1.
    EXPECT_EQ(stackrow(few, 0), -1);
}

struct Disassembly : ::testing::Test {
    FakeWorld world;
    MemEnv env = world.env();
    void SetUp() override {
        // Each source line spans an 8-byte aligned block: pc 0x1004 gives the range 0x1000 to
        // 0x1008. The highlight positions checked below follow these blocks.
        env.linerange = [](uint32_t pc, uint32_t& s, uint32_t& n) {
            s = pc & ~0x7u;
            n = s + 8;
            return true;
        };
    }
};

TEST_F(Disassembly, FollowsThePc) {
    DisasmPane p;
    p.linecount = 8;
    // Eight lines of four bytes from the block start 0x1000 end with the line at 0x101C.
    EXPECT_TRUE(refreshdisasm(p, env, 0x1004));
    EXPECT_EQ(p.start, 0x1000u);
    EXPECT_EQ(p.end, 0x101Cu);
    EXPECT_EQ(p.lines[0], "00001000 \x01\x0bnop\x01\x0a ");
    EXPECT_FALSE(refreshdisasm(p, env, 0x1010));   // only the highlight moves
    EXPECT_EQ(p.start, 0x1000u);
    // The highlight begins at the block of the new pc, 0x1010.
    EXPECT_EQ(p.hlstart, 0x1010u);
    EXPECT_TRUE(refreshdisasm(p, env, 0x101C));     // on the last line
    // A pc on the last line forces a new start at its block, 0x1018, and the highlight then ends
    // at 0x1020.
    EXPECT_EQ(p.start, 0x1018u);
    EXPECT_EQ(p.hlnext, 0x1020u);
    // Each pane follows its own core's pc.
    DisasmPane other;
    other.core = 1;
    // Refreshing the core-1 pane with another pc leaves the first pane's start untouched.
    refreshdisasm(other, env, 0x2000);
    EXPECT_EQ(other.start, 0x2000u);
    EXPECT_EQ(p.start, 0x1018u);
}

TEST_F(Disassembly, ScrollKeysAndClicks) {
    DisasmPane p;
    p.linecount = 4;
    builddisalines(p, env, 0, true, 0);
    // Line up at address 0 leaves the start at 0 rather than wrapping.
    scrolldisasm(p, env, LineUp, 0);
    EXPECT_EQ(p.start, 0u);
    // Page down moves this pane from 0 to 4, and line up brings it back.
    scrolldisasm(p, env, PageDown, 0);
    EXPECT_EQ(p.start, 4u);
    scrolldisasm(p, env, LineUp, 0);
    EXPECT_EQ(p.start, 0u);
    std::string cmd;
    // disasmkey returns whether it knows the key. w is known but yields no command, while G yields
    // tgo.
    EXPECT_FALSE(disasmkey('x', cmd));
    EXPECT_TRUE(disasmkey('w', cmd));
    EXPECT_EQ(cmd, "");
    EXPECT_TRUE(disasmkey('G', cmd));
    EXPECT_EQ(cmd, "tgo");
    // Row 1 starts at 0x4 here, so a click with W yields a watch command for that address.
    EXPECT_EQ(disasmclick(p, env, 1, 2, true, KeyW).text, "watch @0x4");
    // Once an event exists at 0x4, a plain click on that line yields nothing, and Shift yields
    // event command 801.
    world.events[4] = 1;
    EXPECT_EQ(disasmclick(p, env, 1, 2, false, 0).what, MemClick::Nothing);
    EXPECT_EQ(disasmclick(p, env, 1, 2, true, KeyShift).eventcmd, 801);
    // Column 10 lies in the mnemonic, whose text is returned.
    EXPECT_EQ(disasmclick(p, env, 1, 10, false, 0).text, "nop");
    world.running = true;
    // While the target runs, scrolling is refused.
    EXPECT_FALSE(scrolldisasm(p, env, LineDown, 0));
}

TEST(RandomFill, FifteenBitValues) {
    vek::Memory mem;
    vek::seedrand15(7);
    // Each 4-byte element from 0x100 to 0x1FC is checked: its high halfword must be zero and its
    // low halfword at most 0x7FFF, with at least one low halfword nonzero.
    ASSERT_TRUE(vek::fillmem(mem, 0x100, 0x1FF, 4, true, 0, true));
    bool nonzero = false;
    for (uint32_t a = 0x100; a < 0x200; a += 4) {
        EXPECT_EQ(mem.getword(a), 0u);
        nonzero |= mem.getword(a + 2) != 0;
        EXPECT_LE(mem.getword(a + 2), 0x7FFFu);
    }
    EXPECT_TRUE(nonzero);
    // The same draw gives the same values.
    vek::seedrand15(7);
    vek::Memory again;
    // Reseeding with 7 must repeat the same 64 values, even with a different fifth argument.
    vek::fillmem(again, 0x100, 0x1FF, 4, false, 0, true);
    for (uint32_t a = 0x100; a < 0x200; a += 4) EXPECT_EQ(again.getlong(a), mem.getlong(a));
}

}  // namespace
