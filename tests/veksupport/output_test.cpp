/*
 * Tests where output text goes. It checks variable, stack and extension capture buffers, which
 * capture takes text while several are on, and how extension captures are laid end to end in one
 * fixed buffer. It checks what is dropped when that buffer fills and how puterror writes in a
 * command file. It checks redirection to a file in a scratch directory, with truncation,
 * appending, ending and the error when the file cannot open.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "fixture.h"
#include "tests/scratch.h"

namespace {

class Output : public VekTest {
protected:
    scratch::Dir dir{"veksupport"};
    std::string path = dir.file("output.txt");
    // Reads the redirected file whole, so a test can compare everything written to it.
    std::string filetext() {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// While both are on, the variable capture takes the text over the extension capture. After each
// capture stops, the text falls through to the next one on, and finally to the command window.
TEST_F(Output, FirstCaptureThatIsOnTakesTheText) {
    char* value = vek::startvarcap();
    char* ext = vek::WinitFakeIo();
    vek::puttext({"one ", "two"});
    EXPECT_STREQ(value, "one two");
    EXPECT_STREQ(ext, "");
    EXPECT_EQ(host.cmdtext, "");
    vek::stopvarcap();
    char* stack = vek::startstackcap();
    vek::putfmt("%l|", 5);
    EXPECT_STREQ(stack, "5|");
    vek::stopstackcap();
    vek::writeout("x");
    EXPECT_STREQ(ext, "x");
    vek::WinStopFakeIo();
    vek::writeout("y");
    EXPECT_EQ(host.cmdtext, "y");
}

// Each WinitFakeIo starts one byte past the previous capture's terminator: the first at base + 1,
// the second at first + 4 after "abc". WinSetFakeIo turns capture off and restarts at base + 1
// with empty text.
TEST_F(Output, FakeIoProtocol) {
    char* base = vek::outstate().ext.text;
    char* first = vek::WinitFakeIo();
    EXPECT_EQ(first, base + 1);
    vek::puttext({"abc"});
    vek::WinStopFakeIo();
    char* second = vek::WinitFakeIo();
    EXPECT_EQ(second, first + 4);
    vek::puttext({"de"});
    vek::WinStopFakeIo();
    EXPECT_STREQ(first, "abc");
    EXPECT_STREQ(second, "de");
    vek::WinSetFakeIo();
    EXPECT_FALSE(vek::outstate().ext.on);
    EXPECT_EQ(vek::WinitFakeIo(), base + 1);
    EXPECT_STREQ(base + 1, "");
}

// 25000 characters overflow the buffer. pos stops at Size - 1, whose byte stays NUL, and the text
// from base + 1 holds Size - 2 characters.
TEST_F(Output, CaptureDropsWhatDoesNotFit) {
    auto& buffer = vek::outstate().ext;
    char* start = vek::WinitFakeIo();
    std::string chunk(1000, 'q');
    for (int i = 0; i < 25; ++i) vek::writeout(chunk);
    EXPECT_EQ(buffer.pos, vek::CaptureBuffer::Size - 1);
    EXPECT_EQ(buffer.text[vek::CaptureBuffer::Size - 1], '\0');
    EXPECT_EQ(std::strlen(start), vek::CaptureBuffer::Size - 2);
    // A new capture at the very end starts empty and stays inside.
    vek::WinStopFakeIo();
    char* last = vek::WinitFakeIo();
    vek::writeout("more");
    // The new capture begins at the last byte, so "more" is dropped and it stays empty.
    EXPECT_EQ(last, buffer.text + vek::CaptureBuffer::Size - 1);
    EXPECT_STREQ(last, "");
}

// The "\n" piece ends the line, and puterror adds no second newline.
TEST_F(Output, PuterrorInACommandFile) {
    vek::outstate().cmdfile = true;
    vek::puterror({"a", "b", "\n"});
    EXPECT_EQ(host.cmdtext, "#error: ab\n");
    EXPECT_TRUE(host.boxes.empty());
}

// With the window closed, writeout drops text from the window unless autocmd is set, which opens
// it once. writeconsole reaches only the window, and the file gets every writeout text.
TEST_F(Output, ClosedWindowDropsOrOpensButTheFileGetsEverything) {
    ASSERT_EQ(vek::redirectout(path.c_str(), 0), 1);
    host.open = false;
    vek::writeout("dropped from the window\n");
    EXPECT_EQ(host.opened, 0);
    EXPECT_EQ(host.cmdtext, "");
    vek::outstate().autocmd = true;
    vek::writeout("opens\n");
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(host.cmdtext, "opens\n");
    vek::writeconsole("console only\n", 13);
    EXPECT_EQ(host.cmdtext, "opens\nconsole only\n");
    vek::endredirect();
    EXPECT_EQ(filetext(), "dropped from the window\nopens\n");
}

// Mode 0 truncates and mode 1 appends, and leading blanks before the path are skipped. A path of
// blanks only ends redirection and still returns 1.
TEST_F(Output, RedirectionAppendTruncateAndEnd) {
    ASSERT_EQ(vek::redirectout(path.c_str(), 0), 1);
    vek::writeout("one\n");
    ASSERT_EQ(vek::redirectout(("  " + path).c_str(), 1), 1);
    vek::writeout("two\n");
    EXPECT_EQ(vek::redirectout("   ", 0), 1);  // blanks only: ends redirection
    EXPECT_EQ(vek::outstate().outfile, nullptr);
    vek::writeout("three\n");
    EXPECT_EQ(filetext(), "one\ntwo\n");
    ASSERT_EQ(vek::redirectout(path.c_str(), 0), 1);
    vek::endredirect();
    EXPECT_EQ(filetext(), "");
}

// A failed open returns 0 and reports through puterror with the system error text, here as a
// "#error: " line in the command file.
TEST_F(Output, RedirectionThatCannotOpen) {
    vek::outstate().cmdfile = true;
    EXPECT_EQ(vek::redirectout("/nonexistent-dir/x.out", 0), 0);
    EXPECT_EQ(host.cmdtext,
              "#error: Can't Open /nonexistent-dir/x.out for output redirection: No such file or directory\n");
    EXPECT_EQ(vek::outstate().outfile, nullptr);
}

}  // namespace
