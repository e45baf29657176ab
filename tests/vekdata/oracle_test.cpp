// Outside oracles: fwrite against the host's snprintf, fread against the
// host's sscanf, dump against GNU objdump on assembled data.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "datafixture.h"
#include "objdumplines.h"

using Oracle = DataFixture;

// Each format is applied to each value both by the debugger's fwrite into out.txt and by the
// host's snprintf into expected, and the two files are compared line by line at the end.
TEST_F(Oracle, WriteMatchesSnprintf) {
    const char* formats[] = {"%d", "%i", "%u", "%o", "%x", "%X", "%c", "%5d", "%-5d|", "%05d", "%+d", "% d",
                             "%.3d", "%8.3d", "%-8.3x|", "%#o", "%#x", "%#X", "%#8x", "%x", "%+5i", "%-+6d|",
                             "%e", "%E", "%f", "%.2e", "%12.4f", "%-12.1E|", "%+f", "%010.3f", "% e", "%g", "%G"};
    const int32_t values[] = {0, 1, -1, 42, 255, -12345, 65, 2147483647};
    run("fopen /c:1 out.txt");
    std::string expected;
    for (const char* f : formats)
        for (int32_t v : values) {
            char buf[128];
            int len;
            // The conversion is the last character, or the one before a trailing '|', which marks
            // where a left-justified field's padding ends.
            const char conv = f[std::strlen(f) - 1] == '|' ? f[std::strlen(f) - 2] : f[std::strlen(f) - 1];
            // Floating conversions get the value as a double, d, i and c get it signed, the rest
            // unsigned, so the host sees the same bits in the type its conversion needs.
            if (std::strchr("eEfgG", conv))
                len = std::snprintf(buf, sizeof buf, f, double(v));
            else if (std::strchr("dic", conv))
                len = std::snprintf(buf, sizeof buf, f, v);
            else
                len = std::snprintf(buf, sizeof buf, f, uint32_t(v));
            expected += std::string(buf, size_t(len)) + "\n";
            // fwrite prints nothing to the console on success; its output goes only to channel 1.
            EXPECT_EQ(run("fwrite /c:1 \"" + std::string(f) + "\\n\" " + std::to_string(v)), "") << f;
        }
    // The same with the width and precision from the arguments.
    for (int w : {-6, 0, 6}) {
        char buf[64];
        // A width of -6 through '*' left-justifies, 0 adds no padding, and 6 pads on the left,
        // with precision 3 giving 042 in each case.
        std::snprintf(buf, sizeof buf, "%*.*d|", w, 3, 42);
        expected += std::string(buf) + "\n";
        run("fwrite /c:1 \"%*.*d|\\n\" " + std::to_string(w) + ", 3, 42");
    }
    // Channel 1 is closed before out.txt is read back.
    run("fclose 1");
    // Where the debugger's conversions differ on purpose: '#' with '0' puts
    // the prefix after the zeros, p is decimal or "0x" hexadecimal.
    std::istringstream got(dir->read("out.txt")), want(expected);
    std::string g, w;
    int line = 0;
    // Lines are taken from the expected text, so a missing line in the file shows up as an empty
    // string against the wanted one.
    while (std::getline(want, w)) {
        std::getline(got, g);
        EXPECT_EQ(g, w) << "line " << line;
        ++line;
    }
}

// Fields longer than any buffer: every digit and every pad character the
// host's printf gives (%f of DBL_MAX has 309 integer digits), for doubles
// and floats held in globals and written as literals.
TEST_F(Oracle, LongFieldsMatchSnprintf) {
    // Puts the double's high 32 bits at the lower address and the low 32 bits four bytes above.
    auto putdouble = [&](uint32_t at, double x) {
        uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        session->target.mem.putlong(at, uint32_t(bits >> 32));
        session->target.mem.putlong(at + 4, uint32_t(bits));
    };
    auto putfloat = [&](uint32_t at, float x) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        session->target.mem.putlong(at, bits);
    };
    // Widths up to 4000 and a precision of 300 go past any fixed buffer; %f of the largest double
    // alone has 309 integer digits.
    const char* formats[] = {"%f", "%.0f", "%#.0f", "%300.2f|", "%-330f|", "%+f", "%010.1f", "%e", "%.40e",
                             "%.300f", "%.17g", "%500.3E|", "%4000f|"};
    struct Value {
        const char* text;    // the argument as fwrite gets it
        double host;
    };
    putdouble(fx::D, 1.7976931348623157e308);
    putdouble(fx::LD, -1e184);
    putfloat(fx::F, 3.4028234663852886e38f);
    // The named entries are globals read from the target, set just above, and -fl negates one; the
    // rest are literals that fwrite parses itself.
    const Value values[] = {{"d", 1.7976931348623157e308}, {"ld", -1e184}, {"fl", double(3.4028234663852886e38f)},
                            {"-fl", -double(3.4028234663852886e38f)}, {"1.7976931348623157e308", 1.7976931348623157e308},
                            {"-1e200", -1e200}, {"0.1", 0.1}, {"1e-300", 1e-300}};
    auto host = [](const char* f, auto x) {
        // snprintf with a null buffer returns the length it needs; the second call is given one
        // byte more so its terminator fits after the string's characters.
        std::string out(size_t(std::snprintf(nullptr, 0, f, x)), '\0');
        std::snprintf(out.data(), out.size() + 1, f, x);
        return out + "\n";
    };
    run("fopen /c:1 long.txt");
    std::string expected;
    for (const char* f : formats)
        for (const Value& v : values) {
            expected += host(f, v.host);
            EXPECT_EQ(run("fwrite /c:1 \"" + std::string(f) + "\\n\" " + v.text), "") << f << " " << v.text;
        }
    // integers too, in fields wider than a line
    for (const char* f : {"%500d|", "%-500x|", "%.300d", "%4096u"}) {
        // The expected text for gi is built from -5, so the fixture's gi must hold -5.
        expected += host(f, -5);
        EXPECT_EQ(run("fwrite /c:1 \"" + std::string(f) + "\\n\" gi"), "") << f;
    }
    run("fclose 1");
    std::istringstream got(dir->read("long.txt")), want(expected);
    std::string g, w;
    for (int line = 0; std::getline(want, w); ++line) {
        std::getline(got, g);
        EXPECT_EQ(g, w) << "line " << line;
    }
    // what no field may hold is refused, and said
    EXPECT_EQ(run("fopen /c:2 no.txt\nfwrite /c:2 \"%.5000f\" d\nfclose 2"),
              "#error: Format Error (or missing args) at: %.5000f\n");
}

TEST_F(Oracle, ReadMatchesSscanf) {
    struct Case {
        const char* format;
        const char* input;
    };
    const Case cases[] = {{"%d %d", "12 -7"},      {"%i %i", "0x1F 017"}, {"%x %o", "ff 777"},
                          {"%u,%d", "4000000000,5"}, {"%3d%d", "12345 6"}, {"%*d %d", "1 2"},
                          {"%d%%%d", "3%4"},        {"%hx %d", "0x10 -2"}};
    for (const Case& c : cases) {
        dir->write("in.txt", c.input);
        // ul is cleared first, so a format that stores only one value leaves it at 0, which the
        // check below expects when the host returns 1.
        session->target.mem.putlong(fx::UL, 0);
        run("fopen /c:5 in.txt");
        run(std::string("fread /c:5 \"") + c.format + "\", l, ul");
        run("fclose 5");
        unsigned a = 0, b = 0;
        std::string hostformat = c.format;
        // The 'h' is removed for the host because a and b are full unsigned ints; an h there would
        // store only half of each.
        for (size_t k = 0; k < hostformat.size(); ++k)
            if (hostformat[k] == 'h') hostformat.erase(k, 1);
        // sscanf returns how many values it stored: "%3d%d" on "12345 6" gives 123 and 45, and
        // "%*d %d" on "1 2" stores only 2, so n is 1.
        const int n = std::sscanf(c.input, hostformat.c_str(), &a, &b);
        ASSERT_GE(n, 1) << c.format;
        EXPECT_EQ(getlong(fx::L), a) << c.format;
        EXPECT_EQ(getlong(fx::UL), n == 2 ? b : 0u) << c.format;
    }
}

namespace {

// One fscanf call's conversions as values, read piece by piece (each piece
// up to and including one conversion) so that each value's type is known:
// a character code per character of c, s and '[' (then 0), the number of
// the others. Stops at the piece that fails, as fscanf does.
std::vector<double> hostscan(std::FILE* f, const std::string& format) {
    // A format is cut into pieces, each ending at one conversion, and each piece goes to its own
    // fscanf call so its value can be read into the right type.
    std::vector<double> values;
    size_t i = 0;
    while (i < format.size()) {
        size_t k = format.find('%', i);
        while (k != std::string::npos && k + 1 < format.size() && format[k + 1] == '%') k = format.find('%', k + 2);
        std::string piece;
        char conv = 0;
        bool skip = false;
        unsigned width = 0;
        if (k == std::string::npos) {
            piece = format.substr(i);
            i = format.size();
        } else {
            size_t e = k + 1;
            if (format[e] == '*') skip = true, ++e;
            while (std::isdigit(uint8_t(format[e]))) width = width * 10 + unsigned(format[e++] - '0');
            conv = format[e];
            if (conv == '[') {
                // After '[' a leading '^' is skipped, and the search for ']' starts one further
                // on, so a ']' right after the opening bracket counts as a member of the set.
                e += format[e + 1] == '^' ? 2 : 1;
                e = format.find(']', e + 1);
            }
            piece = format.substr(i, e + 1 - i);
            i = e + 1;
            // An 'l' goes in front of a floating conversion so fscanf stores a double into real.
            if (std::strchr("eEfgG", conv)) piece.insert(piece.size() - 1, "l");
        }
        // %n records how far the piece got; end stays -1 when fscanf stops before it, which is how
        // a failed piece is seen.
        piece += "%n";
        int end = -1;
        char text[256] = {};
        int number = 0;
        double real = 0;
        if (!conv || skip) std::fscanf(f, piece.c_str(), &end);
        else if (std::strchr("eEfgG", conv)) std::fscanf(f, piece.c_str(), &real, &end);
        else if (std::strchr("cs[", conv)) std::fscanf(f, piece.c_str(), text, &end);
        else std::fscanf(f, piece.c_str(), &number, &end);
        if (end < 0) break;
        if (!conv || skip) continue;
        if (std::strchr("eEfgG", conv)) {
            values.push_back(real);
        } else if (conv == 'c') {
            // %c stores exactly width characters, or one without a width, and no terminator, so
            // the count comes from the width.
            for (unsigned n = 0; n < (width ? width : 1); ++n) values.push_back(uint8_t(text[n]));
        } else if (conv == 's' || conv == '[') {
            // s and '[' store a terminated string, so its bytes are taken up to the NUL and a 0 is
            // added to mark the end.
            for (size_t n = 0; text[n]; ++n) values.push_back(uint8_t(text[n]));
            values.push_back(0);
        } else {
            values.push_back(uint32_t(number));
        }
    }
    return values;
}

// A host format as the command line writes it.
std::string escaped(const std::string& format) {
    std::string out;
    for (char c : format) {
        // Newline, CR and tab become backslash escapes so the format fits on one command line
        // inside quotes.
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

}  // namespace

// Successive freads of one channel against successive fscanf calls on one
// stream: what ends a conversion is read again by the next call. A CR LF
// file reads as the LF file does on the host.
TEST_F(Oracle, ReadsInARowMatchFscanf) {
    // a number longer than any buffer is read whole
    static const std::string longnumber = "1" + std::string(199, '0') + ".25e-3x";
    struct Case {
        const char* input;
        std::vector<const char*> formats;
        bool crlf = false;
    };
    const Case cases[] = {
        {"12ab", {"%d", "%c"}},           {"3,4", {"%d", ",%d"}},
        {"abc def", {"%s", "%c"}},        {"aab", {"%[a]", "%c"}},
        {"1.5x", {"%f", "%c"}},           {"0x1fg 7", {"%i", "%c", "%d"}},
        {"Dan\nx", {"%[^\n]", "%c"}},     {"a\tbc", {"%[a\tb]", "%c"}},
        {".5 -.25", {"%f", "%f"}},        {"-.5e-3 +.75 +2", {"%e", "%g", "%f"}},
        {"a\nbc\n", {"%c%c%c"}, true},    {"ab\ncd\n", {"%[^\n]", "%c", "%s"}, true},
        {"a\rb", {"%c%c%c"}},             {"7 \n 8", {"%d\n%d"}, true},
        {longnumber.c_str(), {"%f", "%c"}},
        // an integer longer than 32 bits too, not the rest of it by the next
        {"12345678901 7", {"%d", "%d"}}, {"-98765432109x", {"%d", "%c"}},
        {"0x123456789a 5", {"%x", "%d"}}, {"77777777777777 3", {"%o", "%i"}},
    };
    for (const Case& c : cases) {
        std::string file = c.input;
        // Each LF in the debugger's copy becomes CR LF while the host reads the plain input; k
        // steps by two to move past the inserted CR and its LF.
        if (c.crlf)
            for (size_t k = 0; (k = file.find('\n', k)) != std::string::npos; k += 2) file.insert(k, "\r");
        dir->write("in.txt", file);
        dir->write("host.txt", c.input);
        std::FILE* host = std::fopen("host.txt", "r");
        ASSERT_TRUE(host);
        run("fopen /c:5 in.txt");
        for (const char* format : c.formats) {
            const std::vector<double> want = hostscan(host, format);
            const bool real = std::strpbrk(format, "eEfgG") != nullptr;
            // The five words start at 0x5A5A5A5A, so any word fread does not write keeps that
            // value and is told apart from a stored 0.
            for (uint32_t k = 0; k < 5; ++k) session->target.mem.putlong(fx::ARR + 4 * k, 0x5A5A5A5A);
            session->target.mem.putlong(fx::D, 0);
            session->target.mem.putlong(fx::D + 4, 0);
            // A format with a floating conversion reads into d; any other reads into arr[0]
            // through arr[4], one word per value hostscan returns.
            const std::string shown = run("fread /c:5 \"" + escaped(format) + "\", " +
                                          (real ? "d" : "arr[0], arr[1], arr[2], arr[3], arr[4]"));
            const std::string where = std::string(c.input) + " " + format + ": " + shown;
            if (real) {
                // The double is rebuilt high word first from d and d + 4, matching how putdouble
                // stores it.
                const uint64_t bits = uint64_t(getlong(fx::D)) << 32 | getlong(fx::D + 4);
                double got;
                std::memcpy(&got, &bits, sizeof got);
                ASSERT_EQ(want.size(), 1u) << where;
                EXPECT_EQ(got, want[0]) << where;
                continue;
            }
            for (uint32_t k = 0; k < 5; ++k)
                EXPECT_EQ(getlong(fx::ARR + 4 * k), k < want.size() ? uint32_t(want[k]) : 0x5A5A5A5Au)
                    << where << " arr[" << k << "]";
        }
        run("fclose 5");
        std::fclose(host);
    }
}

namespace {

std::string capture(const std::string& cmd) {
    // Runs cmd through the shell and returns everything it writes to stdout; if popen fails the
    // result is empty.
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf;
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
        pclose(p);
    }
    return out;
}

bool binutils() {
    // The exit status is 0 only if the assembler, objdump and objcopy are all found.
    return std::system("command -v powerpc-linux-gnu-as >/dev/null && command -v powerpc-linux-gnu-objdump >/dev/null"
                       " && command -v powerpc-linux-gnu-objcopy >/dev/null") == 0;
}

}  // namespace

TEST_F(Oracle, DumpShowsWhatObjdumpShows) {
    if (!binutils()) GTEST_SKIP() << "GNU binutils for PowerPC are not installed";
    dir->write("data.s", "  .data\n  .byte 0x11,0x22,0x33,0x44,0xde,0xad,0xbe,0xef\n"
                         "  .long 0x01020304,0xa0b0c0d0\n  .short 0x7f80,0x0102\n  .ascii \"Hi!\\n\"\n");
    // The data is assembled and turned into S-records moved to 0x3000, so load puts it at the
    // address the dumps read.
    ASSERT_EQ(std::system("powerpc-linux-gnu-as -o data.o data.s && "
                          "powerpc-linux-gnu-objcopy -O srec --change-addresses 0x3000 data.o data.srec"),
              0);
    const std::string dump = capture("powerpc-linux-gnu-objdump -s -j .data data.o");
    // " 0000 11223344 deadbeef 01020304 a0b0c0d0  ..."
    const size_t at = dump.find(" 0000 ");
    ASSERT_NE(at, std::string::npos) << dump;
    std::string words;
    // Only the first 32 hex digits are taken, the four word groups of the row's 16 bytes, which
    // stops before the ASCII column, where letters a to f would also count as digits.
    for (size_t k = at + 6; words.size() < 32 && k < dump.size(); ++k)
        if (std::isxdigit(uint8_t(dump[k]))) words += dump[k];
    run("load data.srec");
    std::string bytes, halves, longs;
    // Bytes, halves and longs are the same digits in groups of 2, 4 and 8; that holds for the
    // big-endian memory order the PowerPC tools produce.
    for (size_t k = 0; k < 32; k += 2) bytes += words.substr(k, 2) + " ";
    for (size_t k = 0; k < 32; k += 4) halves += words.substr(k, 4) + " ";
    for (size_t k = 0; k < 32; k += 8) longs += words.substr(k, 8) + " ";
    EXPECT_EQ(run("dump /b 0x3000, 16"), "00003000 " + bytes + "\n");
    EXPECT_EQ(run("dump /w 0x3000, 16"), "00003000 " + halves + "\n");
    EXPECT_EQ(run("dump /l 0x3000, 16"), "00003000 " + longs + "\n");
}

TEST_F(Oracle, CodeListingShowsWhatObjdumpShows) {
    if (!binutils()) GTEST_SKIP() << "GNU binutils for PowerPC are not installed";
    dir->write("code.s", "  .section .text,\"axv\"\n  se_add r3,r4\n  e_stw r0,20(r1)\n  se_mr r31,r3\n"
                         "  e_lwz r31,12(r1)\n  e_add16i r3,r3,5\n  se_li r3,1\n  se_blr\n");
    ASSERT_EQ(std::system("powerpc-linux-gnu-as -mvle -mregnames -o code.o code.s && "
                          "powerpc-linux-gnu-objcopy -O srec --change-addresses 0x3000 code.o code.srec"),
              0);
    // "   0:\t18 64 \tse_add   r3,r4" -> address, bytes, mnemonic
    struct Line {
        uint32_t address;
        std::string bytes, name;
    };
    std::vector<Line> want;
    std::string l;
    for (const qvtest::DisLine& dl : qvtest::objdumplines(capture("powerpc-linux-gnu-objdump -d -M vle code.o"))) {
        const uint32_t a = dl.address;
        const std::string& bytes = dl.bytes;
        // The mnemonic is the disassembly text up to its first space or tab; the se_ and e_
        // prefixes are removed and add16i becomes addi, the name the listing is expected to use.
        std::string name = dl.text.substr(0, dl.text.find_first_of(" \t"));
        for (const char* prefix : {"se_", "e_"})
            if (name.rfind(prefix, 0) == 0) name = name.substr(std::strlen(prefix));
        if (name == "add16i") name = "addi";
        want.push_back({0x3000 + a, bytes, name});
    }
    // The seven instructions take 2+4+2+4+4+2+2 = 20 bytes, which is why the listing below runs
    // from 0x3000 to 0x3014.
    ASSERT_EQ(want.size(), 7u);
    run("load code.srec");
    // host.text is cleared so only this listing is parsed, one line per instruction.
    host.text.clear();
    vek::runline(*d, "e 0x3000 , 0x3014", true);
    std::istringstream got(host.text);
    for (const Line& w : want) {
        ASSERT_TRUE(bool(std::getline(got, l))) << host.text;
        char head[40];
        std::snprintf(head, sizeof head, "    0x%08x ", unsigned(w.address));
        // An instruction line has four spaces, 0x and eight hex digits, then a space, 15
        // characters in all.
        EXPECT_EQ(l.substr(0, 15), head);
        // The bytes fill an 18-character column padded with spaces, and the mnemonic starts at
        // column 34, after one more separator.
        EXPECT_EQ(l.substr(15, 18), w.bytes + std::string(18 - w.bytes.size(), ' ')) << l;
        std::string name = l.substr(34);
        name = name.substr(0, name.find_first_of(" \t"));
        EXPECT_EQ(name, w.name) << l;
    }
}
