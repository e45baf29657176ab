// The hold of line directives that no code follows: text in, text out.
#include <gtest/gtest.h>

#include <sstream>

#include "toollib/linedirectives.h"

namespace {

std::string filtered(const std::string& text) {
    tl::LineDirectiveHold hold;
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) hold.line(line, out);
    hold.flush(out);
    return out;
}

struct HoldCase {
    const char* name;
    const char* in;
    const char* out;
};

const HoldCase kHoldCases[] = {
    // a goto that became its condition's branch, then the return
    {"code_less_directive_gives_way", "\tbgt\tL1\n\t.dline\t\"a.c:9.15-9.25\"\n\t.dline\t\"a.c:10.4-10.12\"\n\tmr\tr3,r5\n",
     "\tbgt\tL1\n\t.dline\t\"a.c:10.4-10.12\"\n\tmr\tr3,r5\n"},
    // a label has the address of what follows it
    {"label_passed", "\t.dline\t\"a.c:5.4-5.10\"\nL2:\n\t.dline\t\"a.c:6.4-6.10\"\n\tli\tr3,0\n",
     "L2:\n\t.dline\t\"a.c:6.4-6.10\"\n\tli\tr3,0\n"},
    {"directive_with_code_stays", "\t.dline\t\"a.c:5.4-5.10\"\n\tli\tr3,0\n\t.dline\t\"a.c:6.4-6.10\"\n\tli\tr4,0\n",
     "\t.dline\t\"a.c:5.4-5.10\"\n\tli\tr3,0\n\t.dline\t\"a.c:6.4-6.10\"\n\tli\tr4,0\n"},
    // another directive ends the hold: the exit record at the same address
    {"exit_record_ends_the_hold", "\t.dline\t\"a.c:7.4-7.11\"\n\t.dquit\t\"a.c~_f:0\"\n\tblr\n",
     "\t.dline\t\"a.c:7.4-7.11\"\n\t.dquit\t\"a.c~_f:0\"\n\tblr\n"},
    // the closing brace gives way to a return without code before it
    {"brace_gives_way", "\t.dline\t\"a.c:7.4-7.16\"\n\t.dline\t\"a.c:8\"\n\t.dquit\t\"a.c~_f:0\"\n\tblr\n",
     "\t.dline\t\"a.c:7.4-7.16\"\n\t.dquit\t\"a.c~_f:0\"\n\tblr\n"},
    {"brace_after_code", "\tmr\tr3,r5\n\t.dline\t\"a.c:8\"\n\t.dquit\t\"a.c~_f:0\"\n",
     "\tmr\tr3,r5\n\t.dline\t\"a.c:8\"\n\t.dquit\t\"a.c~_f:0\"\n"},
    {"held_at_the_end", "\tblr\n\t.dline\t\"a.c:8.4-8.9\"\n", "\tblr\n\t.dline\t\"a.c:8.4-8.9\"\n"},
    // a label with text on its line is not bare
    {"set_line_is_no_label", "\t.dline\t\"a.c:5.4-5.10\"\nOFST:\tset\t4\n", "\t.dline\t\"a.c:5.4-5.10\"\nOFST:\tset\t4\n"},
};

class Hold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(Hold, KeepsTheDirectiveOfTheCode) { EXPECT_EQ(filtered(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(Cases, Hold, ::testing::ValuesIn(kHoldCases),
                         [](const ::testing::TestParamInfo<HoldCase>& i) { return std::string(i.param.name); });

}  // namespace
