// The settings-file engine: lookups and in-place edits of profile files.
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "tests/scratch.h"

namespace {

// Section and key names match without regard to case, the first matching entry wins over a later
// section of the same name, spaces around key and value are trimmed, and a missing key, section or
// file gives the caller's default.
TEST(ShellProfile, ReadsNamesWithoutCaseFirstMatchTrimmedAndDefaults) {
    qvtest::Scratch s("profile");
    // CRLF endings throughout; "[Options]" and "[OPTIONS]" are the same section, so TILE reads
    // "vertical" from the first one, not "free".
    s.write("a.ini", "; comment\r\n[Options]\r\n Tile = vertical  \r\n[OPTIONS]\r\ntile=free\r\nENDFILE=e.cmd\r\n");
    platform::Profile p(s.dir() / "a.ini");
    EXPECT_EQ(p.read("options", "TILE", "x"), "vertical");
    EXPECT_EQ(p.read("Options", "EndFile", "x"), "e.cmd");
    EXPECT_EQ(p.read("Options", "missing", "dflt"), "dflt");
    EXPECT_EQ(p.read("Nosection", "Tile", "dflt"), "dflt");
    // No file exists at this path, so every read returns its default.
    platform::Profile none(s.dir() / "none.ini");
    EXPECT_EQ(none.read("Options", "Tile", "Cascade"), "Cascade");
}

TEST(ShellProfile, WritesInPlaceAndKeepsEveryOtherLine) {
    qvtest::Scratch s("profile");
    const std::string original =
        "; my settings\r\n[options]\r\nTile=free\r\n\r\n[Other]\r\nkey=\"<F1>\";x\r\n[Options]\r\nPath=a|b\r\n";
    s.write("a.ini", original);
    platform::Profile p(s.dir() / "a.ini");
    // The matched line is rewritten with the caller's spelling, so "Tile=free" becomes
    // "TILE=VERTICAL".
    ASSERT_TRUE(p.write("OPTIONS", "TILE", "VERTICAL"));
    ASSERT_TRUE(p.write("Options", "Added", "1"));
    ASSERT_TRUE(p.write("KeyBindings", "<F5>", "0,201,0,0"));
    ASSERT_TRUE(p.write("Other", "multi", "a\nb\rc"));
    // The new key goes into the first matching section, ahead of its blank line. The new section
    // is appended with the file's CRLF endings. Newline and CR in a value become spaces, and the
    // later "[Options]" is left untouched.
    EXPECT_EQ(s.read("a.ini"),
              "; my settings\r\n[options]\r\nTILE=VERTICAL\r\nAdded=1\r\n\r\n[Other]\r\nkey=\"<F1>\";x\r\n"
              "multi=a b c\r\n[Options]\r\nPath=a|b\r\n[KeyBindings]\r\n<F5>=0,201,0,0\r\n");
    EXPECT_EQ(p.read("keybindings", "<f5>", ""), "0,201,0,0");
    // Quotes and a semicolon inside a value come back verbatim; they are not treated as a comment.
    EXPECT_EQ(p.read("Other", "key", ""), "\"<F1>\";x");
}

TEST(ShellProfile, MakesTheFolderAndReportsAnUnwritableOne) {
    qvtest::Scratch s("profile");
    platform::Profile p(s.dir() / "new/deeper/VEKSPPC.INI");
    ASSERT_TRUE(p.write("Options", "Tile", "FREE"));
    // Missing folders are made, and a newly created file gets LF endings.
    EXPECT_EQ(s.read("new/deeper/VEKSPPC.INI"), "[Options]\nTile=FREE\n");

    // a file where the folder should be: no permission bits involved
    s.write("blocked", "");
    platform::Profile locked(s.dir() / "blocked/VEKSPPC.INI");
    EXPECT_FALSE(locked.write("Options", "Tile", "FREE"));
    EXPECT_FALSE(locked.lasterror().empty());
}

// A name the file could not give back is refused and nothing is written:
// the file keeps its sections and entries.
TEST(ShellProfile, RefusesNamesThatWouldNotReadBack) {
    struct Name {
        const char* section;
        const char* key;
    };
    // Each name here would be split or changed on reading back. Causes include line breaks, ']' in
    // a section, leading or trailing whitespace, '=' in a key, or a key starting with ';' or '['.
    const Name refused[] = {{"Ext]Sec\n[Options", "Path"}, {"A\nB", "k"},  {"A\rB", "k"}, {"A]", "k"},
                            {" A", "k"},                     {"A\t", "k"},   {"A", "k=2"},  {"A", "k\nx=1"},
                            {"A", ";k"},                     {"A", "[B]"},   {"A", " k"},   {"A", "k "}};
    qvtest::Scratch s("profile");
    const std::string original = "[Options]\nPath=/mine\n";
    s.write("a.ini", original);
    platform::Profile p(s.dir() / "a.ini");
    for (const Name& n : refused) {
        EXPECT_FALSE(p.write(n.section, n.key, "/evil")) << n.section << " / " << n.key;
        EXPECT_FALSE(p.lasterror().empty()) << n.section << " / " << n.key;
    }
    // Refused writes leave the file byte for byte as it was.
    EXPECT_EQ(s.read("a.ini"), original);
    // names with these characters inside read back and are written
    ASSERT_TRUE(p.write("A[b", "<Shift+F5>", "x"));
    ASSERT_TRUE(p.write("a b", "k;[", "y")) << p.lasterror();
    EXPECT_EQ(p.read("a[B", "<shift+f5>", ""), "x");
    EXPECT_EQ(p.read("A B", "k;[", ""), "y");
    EXPECT_EQ(p.read("Options", "Path", ""), "/mine");
}

// The split falls after the last '/' or '\', and the directory keeps that separator; with no
// separator the directory is empty.
TEST(ShellProfile, SplitsPathsAtEitherSeparator) {
    std::string dir, name;
    platform::splitpath("C:\\work\\run.in", dir, name);
    EXPECT_EQ(dir, "C:\\work\\");
    EXPECT_EQ(name, "run.in");
    platform::splitpath("/tmp/x/out.out", dir, name);
    EXPECT_EQ(dir, "/tmp/x/");
    EXPECT_EQ(name, "out.out");
    platform::splitpath("plain", dir, name);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(name, "plain");
}

}  // namespace
