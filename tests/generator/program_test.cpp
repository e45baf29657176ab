// The program: command line, files, header checks, the text around the
// records, the error file, messages and the interrupt.
#include <csignal>

#include "harness.h"

namespace cgtest {
namespace {

// With no arguments the program prints its banner and usage to standard error and ends with status
// 1; the option list is checked only by a few sample lines, and the nc and nr options must not
// appear in it.
TEST(Program, UsageAndMissingFiles) {
    Scratch s;
    RunResult r = runcgppc({});
    EXPECT_EQ(r.status, 1);
    // Calling rfind from position 0 and getting 0 checks only that the usage text starts with the
    // banner and usage line, whatever follows.
    EXPECT_EQ(r.err.rfind("ORBELT Software PPC Code Generator V4.3.6\nusage: cgppc [options] file\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\n    -a     optimize _asm code\n"), std::string::npos);
    EXPECT_NE(r.err.find("\n    +e*    error file name\n"), std::string::npos);
    EXPECT_EQ(r.err.find("nc "), std::string::npos) << "hidden options are not listed";
    EXPECT_EQ(r.err.find("nr "), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-v"}, "missing input file\n"},
        {{"nothere.ir"}, "can't open input file nothere.ir\n"},
        {{"-o", "no/such/dir/t.s", "t.ir"}, "can't create output file no/such/dir/t.s\n"},
        {{"+eno/such/dir/e.txt", "t.ir"}, "can't create error file no/such/dir/e.txt\n"},
    };
    // The input holds a valid header, so the cases that name t.ir get past opening it and fail
    // only on the output or error file path.
    s.write("t.ir", irbytes(kHeader));
    for (const Case& c : cases) {
        RunResult r = runcgppc(c.args, true);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        // Each failure happens before any assembly text is produced, so standard output stays
        // empty.
        EXPECT_EQ(r.out, "") << "nothing is written";
    }
}

TEST(Program, InterruptEndsWithTwo) {
    Scratch s;
    s.write("t.ir", irbytes(kHeader));
    // The interrupt is flagged before the run starts, and the run must still end with status 2.
    platform::raiseinterrupt();
    RunResult r = runcgppc({"-o", "t.s", "t.ir"});
    // The flag is reset after each run so it does not carry into the next run or into later tests.
    platform::resetinterrupt();
    EXPECT_EQ(r.status, 2);
    // The handler is installed first so that the raised SIGINT is recorded by the program instead
    // of ending the test process.
    platform::catchinterrupt();
    std::raise(SIGINT);
    r = runcgppc({"-o", "t.s", "t.ir"});
    platform::resetinterrupt();
    EXPECT_EQ(r.status, 2);
}

TEST(Program, HeaderOnlyFile) {
    Scratch s;
    // In the header, the first two bytes are the magic that RefusedHeaders alters, byte 2 is the
    // flag byte, and byte 3 is the parser generation. The quoted parser options come out as .info
    // lines prefixed with " -", as in " -m 0x3030".
    std::string header = "header 0xCB 0x0C 0x00 0xFF 0x12 \"cpppc\" \"V4.10.10\" \"24 Aug 2012\" \"m 0x3030\" \"x\"\n";
    RunResult r = compile(s, header, {"-a", "-bss", "-cm5", "-na", "-sf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The generator's own .info list also contains -nt, which is not among the five options given.
    EXPECT_EQ(r.out,
              "; C Compiler for PowerPC VLE (ORBELT Software)\n"
              "; Parser V4.10.10 - 24 Aug 2012\n"
              "; Generator V4.3.6 - 02 Oct 2012\n"
              "\t.info\t\"cpppc V4.10.10:\"\n"
              "\t.info\t\" -m 0x3030\"\n"
              "\t.info\t\" -x\"\n"
              "\t.info\n"
              "\t.info\t\"cgppc V4.3.6:\"\n"
              "\t.info\t\" -a\"\n"
              "\t.info\t\" -bss\"\n"
              "\t.info\t\" -cm5\"\n"
              "\t.info\t\" -na\"\n"
              "\t.info\t\" -nt\"\n"
              "\t.info\t\" -sf\"\n"
              "\t.info\n"
              "\tend\n");
    // to the standard output without -o
    s.write("t.ir", irbytes(kHeader));
    r = runcgppc({"t.ir"}, true);
    EXPECT_EQ(r.status, 0);
    // The last 12 characters, "\t.info\n\tend\n", show that the whole text went to standard output
    // when no -o is given.
    EXPECT_EQ(r.out.substr(r.out.size() - 12), "\t.info\n\tend\n");
}

struct HeaderCase {
    const char* what;
    std::string bytes;  // the file
    // This is the exact content the error file must hold for the case.
    std::string err;
};

TEST(Program, RefusedHeaders) {
    Scratch s;
    // The header without its two magic bytes lets each case put its own first bytes in front;
    // rest.substr(1) also drops the flag byte, and rest.substr(2) drops the parser generation byte
    // too.
    std::string rest = irbytes(kHeader).substr(2);
    std::vector<HeaderCase> cases = {
        {"wrong magic", "\xCC\x0C" + rest, "#error cgppc:0\tbad intermediate file t.ir\n"},
        // a file that is not ours: that alone, its next byte not judged
        {"analyser file", "\xCA\x13", "#error cgppc:0\tbad intermediate file t.ir\n"},
        {"text file", "hello world\n", "#error cgppc:0\tbad intermediate file t.ir\n"},
        {"wrong target", "\xCB\x0D" + rest, "#error cgppc:0\tbad flags for PPC target t.ir\n"},
        {"both", std::string("\x00\x80", 2) + rest, "#error cgppc:0\tbad intermediate file t.ir\n"},
        {"empty", "", "#error cgppc:0\tbad intermediate file t.ir\n"},
        {"float registers", "\xCB\x0C\x10" + rest.substr(1),
         "#error cgppc:0\tfloat registers are not supported for VLE t.ir\n"},
        // the bits the checker refuses
        {"unknown flag bits", "\xCB\x0C\x84" + rest.substr(1), "#error cgppc:0\tbad flags for PPC target t.ir\n"},
        {"another parser generation", "\xCB\x0C\x00\xFE" + rest.substr(2),
         "#error cgppc:0\tincompatible parser version t.ir\n"},
        {"cut in the header", "\xCB\x0C\x00", "#error cgppc:0\tbad intermediate file t.ir\n"},
    };
    for (const HeaderCase& c : cases) {
        s.write("t.ir", c.bytes);
        s.write("t.s", "old");
        // With +e, the diagnostic goes to e.txt and standard error only names that file.
        RunResult r = runcgppc({"-o", "t.s", "+ee.txt", "t.ir"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, "errors reported in e.txt\n") << c.what;
        EXPECT_EQ(s.read("e.txt"), c.err) << c.what;
        EXPECT_EQ(s.read("t.s"), "old") << c.what << ": a refused file leaves the old output as it was";
    }
}

// Every value of the flag byte: the generator refuses what the checks of
// the format refuse, and float registers, which this target has not.
TEST(Program, FlagBitsRefusedAsTheChecksSay) {
    Scratch s;
    const std::string good = irbytes(kHeader);
    for (int flags = 0; flags < 256; ++flags) {
        std::string bytes = good;
        // Byte 2 of the header is the flag byte, so all 256 values are tried against an otherwise
        // valid header.
        bytes[2] = static_cast<char>(flags);
        bool checked = ir::checkfile(ir::decodefile(bytes)).empty();
        s.write("t.ir", bytes);
        RunResult r = runcgppc({"-o", "t.s", "t.ir"});
        // A run must succeed exactly when ir::checkfile reports no problem and the HF_FLOATREGS
        // bit is clear.
        EXPECT_EQ(r.status == 0, checked && !(flags & ir::HF_FLOATREGS)) << "flags " << flags << ": " << r.err;
    }
}

// Any input refused, at its header, by the check before the text, or where
// the reader meets the fault: status 1 and the old output stays.
TEST(Program, RefusedInputKeepsTheOldOutput) {
    Scratch s;
    // This input declares a global x holding the 4-byte value 5. It is compiled last, so the
    // refusals above are known to come from the damaged bytes and not from the records themselves.
    std::string good = irbytes(std::string(kHeader) + "131 2 [0 0x81 \"x\"]\n137 4 5\n210\n");
    std::vector<std::pair<const char*, std::string>> cases = {
        {"a bad header", "\xCC" + good.substr(1)},
        {"a truncated record", good.substr(0, good.size() - 3)},
        {"a separator in a name", irbytes(std::string(kHeader) + "132 [0 0x81 \"g;x\"] 0x0 4\n")},
        {"an empty file", ""},
    };
    for (const auto& [what, bytes] : cases) {
        s.write("t.ir", bytes);
        s.write("t.s", "old");
        RunResult r = runcgppc({"-o", "t.s", "t.ir"});
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_NE(r.err, "") << what;
        EXPECT_EQ(s.read("t.s"), "old") << what;
    }
    s.write("t.ir", good);
    RunResult r = runcgppc({"-o", "t.s", "t.ir"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The global comes out under the name _x, with its value as a dc.l word.
    EXPECT_NE(s.read("t.s").find("_x:\n\tdc.l\t5\n"), std::string::npos);
}

// A header of another parser generation is refused at once: the records
// behind it are not read (nothing of them is said) and no text is left.
TEST(Program, OtherParserVersionIsRefused) {
    Scratch s;
    std::string bytes = irbytes(std::string(kHeader) + "131 2 [0 0x81 \"x\"]\n137 4 5\n146\n210\n");
    // 0xFE replaces the parser generation byte, the same byte RefusedHeaders changes.
    bytes[3] = '\xFE';
    s.write("t.ir", bytes);
    s.write("t.s", "old");
    RunResult r = runcgppc({"-o", "t.s", "t.ir"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "#error cgppc:0\tincompatible parser version t.ir\n");
    EXPECT_EQ(s.read("t.s"), "old");
}

TEST(Program, ErrorFile) {
    Scratch s;
    s.write("t.ir", irbytes(kHeader));
    RunResult r = runcgppc({"-o", "t.s", "+ee.txt", "t.ir"});
    EXPECT_EQ(r.status, 0);
    // The error file is created at the start but is deleted again when the run reports nothing.
    EXPECT_FALSE(s.exists("e.txt")) << "an error file without errors is removed";
    // Records 19 and 20 give the source name and line, which show up as t.c:4 in the message about
    // the unknown space nope.
    s.write("t.ir", irbytes(std::string(kHeader) + "19 [0 0 \"t.c\"]\n20 4\n186 [0 0 \"nope\"]\n"));
    r = runcgppc({"-o", "t.s", "+ee.txt", "t.ir"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "errors reported in e.txt\n");
    EXPECT_EQ(s.read("e.txt"), "#error cgppc t.c:4\tunknown space: nope\n");
    // -ge without +e writes the same error in file:line:column form to standard error, here with
    // column 1.
    r = runcgppc({"-ge", "-o", "t.s", "t.ir"});
    EXPECT_EQ(r.err, "t.c:4:1: unknown space: nope\n");
}

TEST(Program, FunctionsNamedWithVerbose) {
    Scratch s;
    RunResult r = compile(s,
                          std::string(kHeader) +
                              "19 [0 0 \"t.c\"]\n20 3\n134 [0 0x84 \"main\"] 0x3800 0\n251 3 5\n218 0\n"
                              "145 0x3FFFF 0 0\n146\n211\n",
                          {"-v"});
    EXPECT_EQ(r.status, 0);
    // With -v, standard error gets each function's name followed by a colon as the function is
    // compiled.
    EXPECT_EQ(r.err, "main:\n");
    EXPECT_NE(r.out.find("FL:\n\tend\n"), std::string::npos) << r.out;
    r = compile(s, std::string(kHeader) + "134 [0 0x84 \"main\"] 0x3800 0\n211\n", {"-no"});
    // With -no, the FL: label is left out of the text.
    EXPECT_EQ(r.out.find("FL:"), std::string::npos);
}

}  // namespace
}  // namespace cgtest
