// Damaged input: every truncation of the case files ends with "PANIC! EOF"
// or cleanly at a record boundary (refused inside a function); mutated files never crash, hang or run
// away; hostile trees and records end with a panic, not a crash.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <random>
#include <set>

#include "harness.h"

namespace cgtest {
namespace {

RunResult runbytes(const Scratch& s, const std::string& bytes, std::vector<std::string> args = {}) {
    s.write("t.ir", bytes);
    args.insert(args.end(), {"-o", "t.s", "t.ir"});
    RunResult r = runcgppc(args);
    r.out = s.read("t.s");
    return r;
}

// The generator on bytes in memory, its text thrown away: whether it ended
// by itself (not by a panic), its status and its messages.
struct MemRun {
    bool ended = false;
    int status = 0;
    std::string err;
    long textsize = 0;
};

MemRun runmem(const std::string& bytes, const std::vector<std::string>& args) {
    MemRun m;
    cg::Gen G;
    for (const std::string& a : args) {
        if (a == "-bss") G.opt.bss = 1;
        if (a == "-l") G.opt.l = 1;
        if (a == "-na") G.opt.na = 1;
        if (a == "-no") G.opt.no = 1;
    }
    std::string input = bytes;
    G.rd.in = input.empty() ? std::fopen("/dev/null", "rb") : fmemopen(input.data(), input.size(), "rb");
    G.w.file = std::tmpfile();
    G.w.fd = fileno(G.w.file);
    char* buf = nullptr;
    size_t len = 0;
    G.errfp = open_memstream(&buf, &len);
    cg::initsections(G);
    m.status = tl::runmain([&] {
        cg::genfile(G);
        m.ended = true;
        return G.errors ? 1 : 0;
    });
    if (G.errfp) std::fclose(G.errfp);
    G.errfp = nullptr;
    m.err.assign(buf ? buf : "", len);
    m.textsize = static_cast<long>(::lseek(G.w.fd, 0, SEEK_END));
    std::free(buf);
    return m;
}

TEST(Robustness, EveryTruncation) {
    for (const CaseFile& c : casefiles()) {
        std::string bytes = irbytes(c.text);
        ir::File f = ir::decodefile(bytes);
        std::set<size_t> boundaries, infunction;  // cuts between records; those inside a function
        bool open = false;
        for (const ir::Record& r : f.records) {
            boundaries.insert(r.offset);
            if (open) infunction.insert(r.offset);
            if (r.code == ir::R_FUNCTION) open = true;
            if (r.code == ir::R_ENDFUNC) open = false;
        }
        for (size_t k = 0; k < bytes.size(); ++k) {
            MemRun r = runmem(bytes.substr(0, k), c.args);
            bool eof = r.err.find("PANIC! EOF") != std::string::npos;
            bool header = k < 4 && (r.err.find("bad intermediate file") != std::string::npos ||
                                    r.err.find("bad flags for PPC target") != std::string::npos);
            bool clean = boundaries.count(k) && r.ended;
            // a function the cut leaves without its end record is refused
            // (where a record cannot end there, as the end of the file)
            if (infunction.count(k)) {
                EXPECT_EQ(r.status, 1) << c.name << " cut at " << k << ": " << r.err;
                EXPECT_TRUE(eof || r.err.find(ir::kFunctionNotClosed) != std::string::npos)
                    << c.name << " cut at " << k << ": " << r.err;
            }
            EXPECT_TRUE(eof || header || clean) << c.name << " cut at " << k << ": " << r.err;
            EXPECT_TRUE(eof || header || r.ended) << c.name << " cut at " << k << ": " << r.err;
            if (eof || header)
                EXPECT_EQ(r.status, 1) << c.name << " cut at " << k;
            else
                EXPECT_TRUE(r.status == 0 || r.status == 1) << c.name << " cut at " << k;
        }
    }
}

// Bytes of the case files changed at random: any status but no crash (the
// sanitizers watch), and a bounded output.
TEST(Robustness, MutatedFiles) {
    std::vector<std::string> seeds;
    for (const CaseFile& c : casefiles()) seeds.push_back(irbytes(c.text));
    std::mt19937 rng(4242);
    // a fixed number of runs, so that every machine tries the same inputs
    for (int run = 0; run < 600; ++run) {
        std::string bytes = seeds[rng() % seeds.size()];
        int changes = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < changes; ++i) {
            size_t at = 5 + rng() % (bytes.size() - 5);
            switch (rng() % 4) {
                case 0: bytes[at] = static_cast<char>(rng()); break;
                case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (rng() % 8))); break;
                case 2: bytes.erase(at, 1 + rng() % 3); break;
                default: bytes.insert(at, 1, static_cast<char>(rng())); break;
            }
            if (bytes.size() < 6) bytes = seeds[0];
        }
        MemRun r = runmem(bytes, {});
        ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;
        ASSERT_LT(r.textsize, static_cast<long>(64 * bytes.size() + 4096)) << "output out of proportion";
    }
}

// One byte of a case file changed: where the format's checks (those of
// irdump --check) refuse the file, the generator refuses it whole, with
// status 1, a message and no text at all; one that does not decode it
// refuses too, where its reader meets the fault or at the end.
TEST(Robustness, RefusesWhatTheChecksRefuse) {
    const std::vector<CaseFile> files = casefiles();
    std::mt19937 rng(470);
    int refused = 0;
    for (int run = 0; run < 400; ++run) {
        const CaseFile& c = files[rng() % files.size()];
        std::string bytes = irbytes(c.text);
        size_t at = 5 + rng() % (bytes.size() - 5);
        bytes[at] = static_cast<char>(at % 3 == 0 ? 0 : rng());
        bool bad = false;
        try {
            for (const ir::Problem& p : ir::checkfile(ir::decodefile(bytes))) bad = bad || p.offset != 0;
        } catch (const ir::DecodeError&) {
            EXPECT_EQ(runmem(bytes, c.args).status, 1) << c.name << " byte " << at;
            continue;
        }
        if (!bad) continue;
        ++refused;
        MemRun r = runmem(bytes, c.args);
        EXPECT_EQ(r.status, 1) << c.name << " byte " << at;
        EXPECT_NE(r.err.find("bad intermediate file"), std::string::npos) << c.name << " byte " << at << ": " << r.err;
        EXPECT_EQ(r.textsize, 0) << c.name << " byte " << at;
    }
    EXPECT_GT(refused, 50);   // the sample reaches the checks
}

// The reader ends the unit at an end-of-unit byte: a fault behind it is
// refused before any text, not dropped.
TEST(Robustness, RefusesAFaultPastTheEndOfUnit) {
    const std::string head = irbytes(kHeader);
    for (const std::string& tail : {std::string("\x00\x1e", 2), std::string("\x00\x14\x01", 3)}) {
        MemRun r = runmem(head + tail, {});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("bad intermediate file"), std::string::npos) << r.err;
        EXPECT_EQ(r.textsize, 0);
    }
}

TEST(Robustness, HostileInput) {
    Scratch s;
    std::string head = irbytes(kHeader);
    std::string func = irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n").substr(head.size());
    std::string deep = "\x96";
    for (int i = 0; i < 100000; ++i) deep += "\x6C\x06";
    struct Case {
        const char* what;
        std::string bytes;
        const char* err;
    } cases[] = {
        {"a body record at top level", irbytes(std::string(kHeader) + "146\n"), "body record 146 outside a function"},
        {"an unknown record in a function", head + func + "\x4D", "PANIC! BAD INPUT in record 77"},
        {"a very deep tree", head + func + deep, "PANIC! TREE DEPTH"},
        // faults of the records: the file is refused whole before any code
        {"a storage code beyond the registers", irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n" +
                                                      "150 (leaf int [0] 0 41 0)\n146\n211\n"),
         "bad intermediate file t.ir: offset 0x2d: bad storage code 41"},
        {"a type code 15",
         irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n150 (leaf t15 [0] 0 0 0)\n146\n211\n"),
         "bad type code 0xf"},
        {"a bad switch table", irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n185 0 3 5 1 4\n146\n211\n"),
         "switch tables not ended by 151"},
        {"a function without its end", irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n146\n"),
         ir::kFunctionNotClosed},
        // faults the checks of the format leave to the generator
        {"a bit-field wider than its unit",
         irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n150 (leaf ibits:30:8 [0] 0 4 1)\n146\n211\n"),
         "PANIC! BAD INPUT"},
        {"a double in r31 alone",
         irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n150 (leaf double [0] 0 5 0)\n146\n211\n"),
         "PANIC! BAD INPUT"},
        // names and texts that would split or end a line of the assembly text
        {"a separator in a name", irbytes(std::string(kHeader) + "132 [0 0x81 \"g;x\"] 0x0 4\n"), "PANIC! BAD INPUT"},
        {"a blank in a name in a tree",
         irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n150 (leaf int [0 0x81 \"a b\"] 0 0 1)\n146\n211\n"),
         "PANIC! BAD INPUT"},
        {"a line end in a section name", irbytes(std::string(kHeader) + "204 0 \"s\\nx\"\n"), "PANIC! BAD INPUT"},
        {"both quotes in a debug file name", irbytes(std::string(kHeader) + "215 0 [0 0 \"t\\\"c'd\"]\n"),
         "a source file name that assembly text cannot hold: t\"c'd"},
        {"a line end in a source file name", irbytes(std::string(kHeader) + "19 [0 0 \"t\\nc\"]\n"),
         "a source file name that assembly text cannot hold: t?c"},
        {"a quote in the parser's name",
         irbytes("header 0xCB 0x0C 0x00 0xFF 0x12 \"cp\\\"pc\" \"V4.10.10\" \"24 Aug 2012\"\n"),
         "bad intermediate file t.ir"},
        {"a line end in an option", irbytes(std::string(kHeader).insert(std::string(kHeader).size() - 1, " \"o\\nx\"")),
         "PANIC! BAD INPUT"},
        // raw assembly is refused by name
        {"a raw assembly record", irbytes(std::string(kHeader) + "254 \"\\tnop\\n\"\n"), "raw assembly record refused"},
        // parameters beyond a 16-bit displacement from OFST
        {"a stack parameter out of reach",
         irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n218 36000\n"
                                        "150 (= int (leaf int [0] 0 1 0) (leaf int [0] 35996 3 1))\n146\n211\n"),
         "frame too large"},
        // sizes and offsets of the frame past the target's memory: the
        // record and its value are named, before any size is computed
        {"a frame size of 2 GiB",
         irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n218 2147483648\n146\n211\n"),
         "PANIC! BAD INPUT in record 218: value 2147483648 outside 0 to 16777215"},
        {"a frame size of 4 GiB less 1",
         irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n218 4294967295\n146\n211\n"),
         "PANIC! BAD INPUT in record 218: value 4294967295"},
        // a file cut in its trailing debug records: a cell addresses a
        // debug label that the rest, cut off, would have placed
        {"an address of a label never placed",
         irbytes(std::string(kHeader) + "213 0 [37]\n200 [37] 0\n200 [35] 0\n"), "address of label 35 never placed"},
        {"a frame's low end at -2 GiB",
         irbytes(std::string(kHeader) + "134 [0 0x84 \"f\"] 0x3800 0\n129 2147483648\n146\n211\n"),
         "PANIC! BAD INPUT in record 129: value -2147483648 outside -16777215 to 16777215"},
    };
    for (const Case& c : cases) {
        s.write("t.s", "old");
        RunResult r = runbytes(s, c.bytes);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "old") << c.what << ": a refused run leaves the old output as it was";
    }
}

// An option of the header that holds a quote is written in the other quote.
TEST(Robustness, QuotedOptionsInTheInfoBlock) {
    Scratch s;
    std::string head = "header 0xCB 0x0C 0x00 0xFF 0x12 \"cpppc\" \"V4.10.10\" \"24 Aug 2012\" "
                       "\"dX=\\\"a;b\\\"\" \"dY='\\\"'\"\n";
    RunResult r = compile(s, head);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\t.info\t' -dX=\"a;b\"'\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t.info\t\" -dY='''\"\n"), std::string::npos) << r.out;
}

TEST(Robustness, SecondPushBack) {
    cg::Gen G;
    G.w.fd = -1;
    cg::unreadbyte(G, 7);
    testing::internal::CaptureStderr();
    int status = tl::runmain([&] {
        cg::unreadbyte(G, 8);
        return 0;
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("PANIC! BACKCH"), std::string::npos);
}

TEST(Robustness, PointersMustBeFar) {
    Scratch s;
    RunResult r = compile(s, std::string(kHeader) +
                                 "19 [0 0 \"t.c\"]\n20 2\n134 [0 0x84 \"f\"] 0x3800 0\n"
                                 "150 (= ptr>0x2000 (leaf ptr>0x2000 [0 0x81 \"p\"] 0 0 1) (leaf ptr>0x0000 [0] 0 0 0))\n"
                                 "150 (leaf ptr>0x1000 [0 0x81 \"q\"] 0 0 1)\n211\n");
    EXPECT_EQ(r.status, 1);
    std::string msg = "pointers must be far (32-bit): use the model option -m0x3030\n";
    size_t at = r.err.find(msg);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(msg, at + 1), std::string::npos) << "reported once";
    EXPECT_NE(r.err.find("#error cgppc t.c:2\t@f() " + msg), std::string::npos) << r.err;
    EXPECT_FALSE(s.exists("t.s")) << "no text of a refused file";
}

// A text that could not be written whole (a full disk: a file-size limit,
// its signal ignored) is an error, and nothing of it is left: the file of
// that name stays as it was. So is one that an error file cannot take.
TEST(Robustness, OutputThatCannotBeWrittenIsNotLeft) {
    Scratch s;
    s.write("t.ir", irbytes(kHeader));
    s.write("t.s", "old\n");
    RunResult r;
    {
        qvtest::FileSizeLimit full(64);
        r = runcgppc({"-o", "t.s", "t.ir"});
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("can't write"), std::string::npos) << r.err;
    EXPECT_EQ(s.read("t.s"), "old\n");
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_NE(e.path().filename().string()[0], '.') << "left " << e.path();

    // an error file on a full device: said so, not "errors reported in"
    s.write("bad.ir", irbytes("header 0xCB 0x0C 0x00 0x01 0x12 \"cpppc\" \"V4.10.10\" \"24 Aug 2012\"\n"));
    r = runcgppc({"+e", "/dev/full", "-o", "bad.s", "bad.ir"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("can't write /dev/full"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("errors reported in"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace cgtest
