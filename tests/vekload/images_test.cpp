// S-record and Intel hex images made by objcopy from a known binary must
// leave memory equal to the binary; hand-made lines cover the record rules
// and the damaged lines that fail the load.
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "harness.h"

namespace {

// Fills n bytes from a Mersenne Twister seeded with start, keeping the low 8 bits of each output.
// The same seed gives the same image on every run, so the expected memory needs no stored file.
std::vector<uint8_t> randombytes(size_t n, unsigned start) {
    std::mt19937 gen(start);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(gen());
    return v;
}

// Reads the whole file in binary mode into one string; used only to check that objcopy's output
// holds the record kind the case names.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One objcopy conversion: its output options, the address the image must land at, a marker proving
// the wanted record kind was written, and the load state expected afterwards.
struct OracleCase {
    const char* name;
    const char* options;      // objcopy output options
    uint32_t address;
    const char* mustcontain;  // a record type the file must use
    char endstate;
};

// The address shifts force the wider record forms, and the marker checks that objcopy used them.
// 0x123400 needs 24-bit S2 addresses. 0x12340000 with --srec-forceS3 and --srec-len=255 gives S3
// lines of count FF. 0x20010 is expected to bring an Intel hex 02 segment record, and 0x40000000 a
// 04 linear one.
const OracleCase oracle_cases[] = {
    {"s1", "-O srec", 0x0, "\nS1", 'S'},
    {"s2", "-O srec --change-addresses 0x123400", 0x123400, "\nS2", 'S'},
    {"s3-255", "-O srec --srec-forceS3 --srec-len=255 --change-addresses 0x12340000", 0x12340000, "\nS3FF", 'S'},
    {"hex", "-O ihex", 0x0, "\n:10", ':'},
    {"hex-02", "-O ihex --change-addresses 0x20010", 0x20010, ":02000002", ':'},
    {"hex-04", "-O ihex --change-addresses 0x40000000", 0x40000000, ":02000004", ':'},
};

class Oracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(Oracle, MemoryEqualsTheBinary) {
#ifndef OBJCOPY_PATH
    // Without an objcopy path set at build time, the case is reported as skipped rather than
    // failed.
    GTEST_SKIP() << "powerpc-linux-gnu-objcopy not installed";
#else
    const OracleCase& c = GetParam();
    // 1500 bytes from seed 7 is far more than one record holds, so the image spreads over many
    // lines.
    std::vector<uint8_t> bin = randombytes(1500, 7);
    std::string in = writetemp(std::string(c.name) + ".bin", bin);
    std::string out = temppath(std::string(c.name) + ".img");
    // -I binary takes the input as raw bytes starting at address 0; the case options then pick the
    // output format and shift the addresses.
    std::string cmd = std::string(OBJCOPY_PATH) + " -I binary " + c.options + " " + in + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // Stops the case if objcopy did not use the record kind under test, so a case cannot pass
    // through another record path.
    ASSERT_NE(slurp(out).find(c.mustcontain), std::string::npos) << c.name;

    Harness h;
    ASSERT_EQ(vek::loadfile(h.env, out), 1) << h.rep.err;
    EXPECT_EQ(h.memory(c.address, bin.size()), bin);
    // The byte just past the image must still read 0, showing the loader wrote no more than the
    // data records carry.
    EXPECT_EQ(h.mem.getbyte(c.address + uint32_t(bin.size())), 0);
    EXPECT_EQ(h.prog.loadstate, c.endstate);
    EXPECT_EQ(h.rep.err, "");
#endif
}

// Test names allow only letters, digits and underscores, so each '-' becomes '_' (s3-255 runs as
// s3_255).
INSTANTIATE_TEST_SUITE_P(Objcopy, Oracle, ::testing::ValuesIn(oracle_cases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

struct LinesCase {
    const char* what;
    const char* text;
    int result;
    uint32_t address;         // where the data is expected
    const char* data;         // expected bytes as hex, "" for none
    const char* text_symbol;  // expected ".text" value as hex, nullptr when undefined
    const char* error;        // expected error fragment
};

// A failed line leaves earlier lines written: in the blank-line case, abcd stays at 0x20. After S9
// nothing more is stored, so 0x1000 still reads zeros and S9's address 0x100 becomes .text. The 03
// start 1234:5678 gives 0x12340 + 0x5678 = 0x179B8. In the wrap cases the rejected line writes
// none of its bytes: 11223344 stays at 0, and the hex case leaves 0 at 0.
const LinesCase lines_cases[] = {
    {"S3 count 9 carries 4 bytes", "S30900001000DEADBEEFAE\n", 1, 0x1000, "deadbeef", nullptr, ""},
    {"S9 ends the load", "S9030100FB\nS30900001000DEADBEEFAE\n", 1, 0x1000, "00000000", "100", ""},
    {"$ lines are skipped", "S1050020ABCD62\n$comment\n$x\n", 1, 0x20, "abcd", nullptr, ""},
    {"CR LF lines", "S1050020ABCD62\r\nS9030000FC\r\n", 1, 0x20, "abcd", "0", ""},
    {"S0 S5 skipped", "S00600004844521B\nS5030001FB\nS1050020ABCD62\n", 1, 0x20, "abcd", nullptr, ""},
    {"hex data", ":0400100012345678D8\n:00000001FF\n", 1, 0x10, "12345678", "0", ""},
    {"hex 04 then data", ":020000040001F9\n:020000001122CB\n:00000001FF\n", 1, 0x10000, "1122", "0", ""},
    // a start address is the entry point (the end record's own address is
    // 0): linear (05), CS:IP (03), also without an end record
    {"hex 05 start", ":0400000500001000E7\n:020000001122CB\n:00000001FF\n", 1, 0, "1122", "1000", ""},
    {"hex 03 start", ":0400000312345678E5\n:00000001FF\n", 1, 0, "", "179b8", ""},
    {"hex start without end", ":0400000500001000E7\n:020000001122CB\n", 1, 0, "1122", "1000", ""},
    {"hex start short", ":020000050010E9\n", 0, 0, "", nullptr, "line 1: bad byte count"},
    {"bad S checksum", "S1050020ABCD03\n", 0, 0x20, "", nullptr, "line 1: bad checksum"},
    {"bad hex checksum", ":0400100012345678D9\n", 0, 0x10, "", nullptr, "line 1: bad checksum"},
    {"short count", "S1020020DD\n", 0, 0x20, "", nullptr, "line 1: bad byte count"},
    {"count beyond line", "S1090020ABCD02\n", 0, 0x20, "", nullptr, "line 1: bad byte count"},
    {"blank line", "S1050020ABCD62\n\nS9030000FC\n", 0, 0x20, "abcd", nullptr, "line 2: empty line"},
    {"foreign line", "S1050020ABCD62\nhello\n", 0, 0x20, "abcd", nullptr, "line 2: not a record"},
    {"odd digits", "S1050020ABCD6\n", 0, 0x20, "", nullptr, "line 1: bad hex digits"},
    {"unknown hex type", ":0000000AF6\n", 0, 0, "", nullptr, "line 1: unknown record type"},
    // data up to the last address, and past it (it would wrap to 0)
    {"S3 to the last byte", "S307FFFFFFFEAABB98\n", 1, 0xFFFFFFFE, "aabb", nullptr, ""},
    {"S3 past the last byte", "S30900000000112233444C\nS307FFFFFFFFAABB97\n", 0, 0, "11223344", nullptr,
     "line 2: data past address 0xFFFFFFFF"},
    {"hex past the last byte", ":02000004FFFFFC\n:02FFFF00AABB9B\n", 0, 0, "0000", nullptr,
     "line 2: data past address 0xFFFFFFFF"},
};

class Lines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(Lines, Load) {
    const LinesCase& c = GetParam();
    std::string text = c.text;
    Harness h;
    // The text reaches the loader byte for byte through a file, so CR LF pairs and blank lines
    // arrive as written.
    int r = vek::loadfile(h.env, writetemp("lines.img", std::vector<uint8_t>(text.begin(), text.end())));
    EXPECT_EQ(r, c.result) << c.what << ": " << h.rep.err;
    std::string data = c.data;
    std::vector<uint8_t> want;
    for (size_t i = 0; i + 1 < data.size(); i += 2) want.push_back(uint8_t(std::stoul(data.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(h.memory(c.address, want.size()), want) << c.what;
    // A case without a start or end record must leave .text undefined, not set to 0.
    if (c.text_symbol) {
        ASSERT_TRUE(h.syms.findsym(".text")) << c.what;
        EXPECT_EQ(*h.syms.findsym(".text"), std::stoul(c.text_symbol, nullptr, 16)) << c.what;
    } else {
        EXPECT_FALSE(h.syms.findsym(".text")) << c.what;
    }
    // An empty fragment is found at position 0, so this passes for success cases, and the next
    // check demands an empty error text instead.
    EXPECT_NE(h.rep.err.find(c.error), std::string::npos) << c.what << ": " << h.rep.err;
    if (!*c.error) {
        EXPECT_EQ(h.rep.err, "") << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Records, Lines, ::testing::ValuesIn(lines_cases), VEKLOAD_NAMES(what));

}  // namespace
