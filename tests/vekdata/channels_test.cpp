// File channels: fopen, fclose, fwrite, fread, rewind, remove and pause.
#include <csignal>
#include <cstdio>

#include <sys/resource.h>

#include "datafixture.h"

using Channels = DataFixture;

TEST_F(Channels, OpenCloseAndOptions) {
    EXPECT_EQ(run("fopen /c:1 out.txt"), "");
    EXPECT_EQ(run("fopen /c:1 other.txt"), "#error: Channel 1 already used\n");
    EXPECT_EQ(run("fopen /a/c:2 log.txt"), "#error: Unknown Option /c:2 log.txt\n");
    EXPECT_EQ(run("fopen /x:2 log.txt"), "#error: Unknown Option x:2 log.txt\n");
    EXPECT_EQ(run("fopen /c2 log.txt"), "#error: Wrong option c2 log.txt\n");
    EXPECT_EQ(run("fclose /c:9"), "#error: Unknown Channel:9\n");
    EXPECT_EQ(run("fclose /d:1"), "#error: Wrong option d:1\n");
    // The first fclose succeeds silently and frees the number, so the second finds no channel 1.
    EXPECT_EQ(run("fclose 1\nfclose 1"), "#error: Unknown Channel:1\n");
    EXPECT_TRUE(dir->exists("out.txt"));
    // a number no 32 bits hold is refused, not taken as another
    EXPECT_EQ(run("fopen /c:99999999999 big.txt\nfclose 2147483647"),
              "#error: Channel number out of range: 99999999999\n#error: Unknown Channel:2147483647\n");
    EXPECT_EQ(run("fclose -2147483649\nfwrite /c:2147483648 \"x\""),
              "#error: Channel number out of range: -2147483649\n"
              "#error: Channel number out of range: 2147483648\n");
    // A refused channel number opens nothing, so no file is created.
    EXPECT_FALSE(dir->exists("big.txt"));
    EXPECT_EQ(run("fopen /c:3 /x nope/x.txt"), "#error: Unknown Option x nope/x.txt\n");
    EXPECT_EQ(run("fopen /c:3 nope/x.txt"), "#error: Can't Open:nope/x.txt\n");
    // a device is no channel (a FIFO would hold the open until a writer came)
    EXPECT_EQ(run("fopen /c:4 /dev/full\nfclose 4"),
              "#error: Can't Open:/dev/full: not a regular file\n#error: Unknown Channel:4\n");
    // writes that fail (a file that may not grow, as on a full disk) are told
    // when the channel closes
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto sig = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = was;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    // With rlim_cur at 0 the "x" cannot reach the file; fopen and fwrite print nothing and only
    // fclose reports the failed write, giving the single error line.
    const std::string said = run("fopen /c:4 full.txt\nfwrite /c:4 \"x\"\nfclose 4");
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, sig);
    EXPECT_EQ(said, "#error: Can't write full.txt\n");
}

// A file name in double quotes is the name between them, for a channel
// and for remove as for every command's file (fopen /c:1 "in.txt" made a
// file named with the quotes).
TEST_F(Channels, AQuotedNameIsTheNameBetweenTheQuotes) {
    dir->write("in q.txt", "12\n");
    // The fixture's gi holds -5, so fread, storing through update, shows "-5 => 12" before x shows
    // the new value.
    EXPECT_EQ(run("fopen /c:1 \"in q.txt\"\nfread /c:1 \"%d\", gi\nfclose 1\nx gi"),
              "    int gi = -5 => 12\n    gi = 12\n");
    EXPECT_EQ(run("fopen /c:2  \"out.txt\" \nfwrite /c:2 \"x\"\nfclose 2"), "");
    EXPECT_EQ(dir->read("out.txt"), "x");
    EXPECT_FALSE(dir->exists("\"out.txt\""));
    EXPECT_EQ(run("remove \"in q.txt\""), "");
    EXPECT_FALSE(dir->exists("in q.txt"));
}

TEST_F(Channels, AppendKeepsWhatIsThere) {
    dir->write("log.txt", "old\n");
    run("fopen /ac:2 log.txt\nfwrite /c:2 \"new\\n\"\nfclose 2");
    run("fopen /a /c:2 log.txt\nfwrite /c:2 \"more\\n\"\nfclose 2");
    EXPECT_EQ(dir->read("log.txt"), "old\nnew\nmore\n");
    run("fopen /c:3 log.txt\nfwrite /c:3 \"X\"\nfclose 3");
    // Without /a the file is opened for reading and writing at its start and not truncated, so "X"
    // replaces only the "o" of "old".
    EXPECT_EQ(dir->read("log.txt"), "Xld\nnew\nmore\n");   // read and write from the start
    // a write after a read lands where the read stopped, before the
    // character that ended the conversion
    const char* reads[][3] = {{"12ab", "%d", "12Xb"}, {"12\r\nab", "%d", "12X\nab"}, {"a\r\nb", "%c%c", "a\r\nX"}};
    for (const auto& r : reads) {
        dir->write("rw.txt", r[0]);
        run(std::string("fopen /c:4 rw.txt\nfread /c:4 \"") + r[1] + "\", gi, gi\nfwrite /c:4 \"X\"\nfclose 4");
        EXPECT_EQ(dir->read("rw.txt"), r[2]) << r[0];
    }
}

TEST_F(Channels, WriteFormats) {
    run("fopen /c:1 out.txt");
    EXPECT_EQ(run("fwrite /c:1 \"%5d|%-5x|%#x\\n\", 42, 255, 255"), "");
    EXPECT_EQ(run("fwrite /c:1 \"%f %e %.2f\\n\" 3, 2.5, fl"), "");
    EXPECT_EQ(run("fwrite /c:1 \"%p %#p %#08x %c\\n\" 26, 26, 255, 65"), "");
    // A * takes the width from the arguments: width 4 prints 7 as "   7", and -3 with %-* prints 8
    // left-justified in three places.
    EXPECT_EQ(run("fwrite /c:1 \"%*d|%-*d|\\n\" 4, 7, -3, 8"), "");
    run("fclose 1");
    EXPECT_EQ(dir->read("out.txt"),
              "   42|ff   |0xff\n3.000000 2.500000e+00 0.10\n26 0x1a 00000xff A\n   7|8  |\n");
}

TEST_F(Channels, WriteErrorsWriteNothing) {
    run("fopen /c:1 out.txt");
    EXPECT_EQ(run("fwrite /c:1 \"%d %d\" 1"), "#error: Format Error (or missing args) at: %d\n");
    EXPECT_EQ(run("fwrite /c:1 \"%d\" 1, 2"), "#error: Too many arguments: 2\n");
    EXPECT_EQ(run("fwrite /c:1 \"%d\" nosuch"), "#error: variable can't be accessed: nosuch\n");
    EXPECT_EQ(run("fwrite /c:1 \"%5000d\" 1"), "#error: Format Error (or missing args) at: %5000d\n");
    EXPECT_EQ(run("fwrite /c:1 \"%*d\" 5000, 1"), "#error: Format Error (or missing args) at: %*d\n");
    EXPECT_EQ(run("fwrite /c:1 \"%5000f\" 1"), "#error: Format Error (or missing args) at: %5000f\n");
    EXPECT_EQ(run("fwrite /c:1 \"%.*e\" 4097, 1.5"), "#error: Format Error (or missing args) at: %.*e\n");
    EXPECT_EQ(run("fwrite \"%d\" 1"), "#error:  Missing channel \n");
    EXPECT_EQ(run("fwrite /c:4 \"%d\" 1"), "#error:  Unknown Channel: 4\n");
    EXPECT_EQ(run("fwrite /c:1 %d"), "#error: Missing Format %d\n");
    EXPECT_EQ(run("fwrite /c:1 \"%d"), "#error: Invalid Format: %d\n");
    // The ';' ends the fwrite statement, so mess still runs and its text is the whole output.
    EXPECT_EQ(run("fwrite /c:1 \"ok\"; mess \"next\""), "next");
    run("fclose 1");
    EXPECT_EQ(dir->read("out.txt"), "ok");
}

TEST_F(Channels, ReadStoresThroughUpdate) {
    dir->write("in.txt", "12 -7\nabc 0x1f 077\n");
    run("fopen /c:1 in.txt");
    const std::string shown = run("fread /c:1 \"%d %d\", gi, l");
    EXPECT_EQ(getlong(fx::GI), 12u) << shown;
    EXPECT_EQ(getlong(fx::L), uint32_t(-7)) << shown;
    // %s stores "abc" and its NUL into msg's first four bytes, read back as 0x61626300; %i takes
    // the 0x prefix and %o reads 077 as octal.
    run("fread /c:1 \"%s %i %o\", msg[0], msg[1], msg[2], msg[3], u, us");
    EXPECT_EQ(getlong(fx::MSG), 0x61626300u);
    EXPECT_EQ(getlong(fx::U), 0x1Fu);
    EXPECT_EQ(session->target.mem.getword(fx::US), 077u);
    run("rewind 1");
    // After the rewind, gi is still read and updated before the surplus argument l is reported.
    EXPECT_EQ(run("fread /c:1 \"%d\", gi, l"), "    int gi = 12 => 12\n#error: Too many arguments: l\n");
    run("rewind /c:1");
    // %*d skips "12" without storing it, and %n stores the two characters consumed so far into gi.
    run("fread /c:1 \"%*d%n\", gi");
    EXPECT_EQ(getlong(fx::GI), 2u);
    EXPECT_EQ(run("fread /c:1 \"%[abc\", gi"), "#error: Format Error (or missing args) at: %[abc\n");
    run("fclose 1");
}

TEST_F(Channels, RemoveAndPause) {
    dir->write("gone.txt", "x");
    EXPECT_EQ(run("remove gone.txt"), "");
    EXPECT_FALSE(dir->exists("gone.txt"));
    // A second remove of the same name finds no file and is reported.
    EXPECT_EQ(run("remove gone.txt"), "#error: Can't remove file: gone.txt\n");
    EXPECT_EQ(run("pause 20\npause"), "");
}
