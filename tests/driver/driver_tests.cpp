// The compiler driver against stand-in pass programs: small shell scripts that
// log their argument vectors, copy their input into their output with their
// name in front, and act on a "name=action" word found in their input (an
// exit status, "segv", "sigint", "hang" or "noout"), so one source file steers
// every pass of the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <optional>
#include <random>
#include <sstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "driver/driver.h"
#include "platform/process.h"
#include "tests/scratch.h"
#include "toollib/quit.h"

namespace {

namespace fs = std::filesystem;

// Each pass is a copy of this script. Its name is the file's base name, and "here" is bin/. The
// loop keeps the word after -o as the output and the last word as the input. One tab-separated
// line per run is appended to root/log. The first "name=word" for this pass found in the input
// picks an action. With no action, it writes "name < " and then its input, so a chain nests, e.g.
// "cgppc < cpppc < int a;".
const char* kStandIn = R"(#!/bin/sh
name=${0##*/}
here=${0%/*}
in=""; out=""; prev=""
for a in "$@"; do
  [ "$prev" = "-o" ] && out=$a
  prev=$a; in=$a
done
{ printf '%s' "$name"; for a in "$@"; do printf '\t%s' "$a"; done; printf '\n'; } >> "$here/../log"
act=""
[ -f "$in" ] && act=$(sed -n "s/.*$name=\([a-z0-9]*\).*/\1/p" "$in" | head -n 1)
case "$act" in
  sigint) kill -INT 0; sleep 2; exit 0 ;;
  hang) echo $$ > "$here/../child"; exec sleep 60 ;;
  segv) kill -SEGV $$ ;;
  noout) exit 0 ;;
  [0-9]*) exit "$act" ;;
esac
{ printf '%s < ' "$name"; if [ -f "$in" ]; then cat "$in"; else printf 'missing\n'; fi; } > "$out"
exit 0
)";

// This is how -x quotes the version definition. Once split into arguments, it reaches cpppc as the
// single word -d__VERS__="V4.3.6", which the pass-log cases expect.
const char* kVers = "-d\"__VERS__=\\\"V4.3.6\\\"\"";  // as -x prints it

// Truncates any old file. Binary mode keeps "\r\n" and other bytes exactly as given, which the
// configuration tests rely on.
void writefile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
// A file that is missing or cannot be opened yields an empty string, not an error. The child-pid
// polling loop and passlog() both depend on this.
std::string readfile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Outcome of one driver run. out and err have already been passed through normal(). A status of -1
// from spawn() means the program did not exit normally.
struct RunResult {
    int status = 0;
    std::string out, err;
};

class DriverTest : public ::testing::Test {
protected:
    scratch::Dir scratchdir{"qvdrvtest"};
    fs::path root, bin, work, tmp;

    void SetUp() override {
        ASSERT_TRUE(scratchdir.made());
        root = scratchdir.path();
        bin = root / "bin";
        work = root / "work";
        tmp = root / "tmp";
        // out, lst, errs, inc and d.x are the targets of -co, -cl, -ce, -i and the
        // dotted-directory case. Creating them up front lets those cases succeed.
        for (const auto& d : {bin, work, tmp, work / "out", work / "lst", work / "errs", work / "inc", work / "d.x"})
            fs::create_directories(d);
        // All four passes get the same script; their file name alone decides which "name=action"
        // word they obey. owner_all makes each copy executable.
        for (const char* pass : {"cpppc", "cgppc", "coppc", "cappc"}) {
            writefile(bin / pass, kStandIn);
            fs::permissions(bin / pass, fs::perms::owner_all);
        }
        // A configuration with no command is refused ("no command found"). Every test therefore
        // starts from a one-option file that changes nothing.
        config("-ex\n");
        writefile(work / "a.c", "int a;\n");
        writefile(work / "b.s", " nop\n");
        writefile(work / "d.x" / "a.c", "int d;\n");
    }

    // Replaces the driver's configuration file in bin/, which is where it is looked up from
    // progdir.
    void config(const std::string& text) { writefile(bin / "qvppc.qvf", text); }

    // Every word that is not an option names something in the work directory.
    std::vector<std::string> words(const std::vector<std::string>& args) {
        // Prefixes each run with "-t tmp" so temporaries go under root/tmp. A later -t on the
        // command line overrides it, as the "nodir" cases show. Any word not starting with '-' or
        // '+' becomes a path under work, e.g. "d.x/a.c" gives work/d.x/a.c and "-o x.o" gives an
        // absolute x.o. An empty word becomes the work directory itself.
        std::vector<std::string> w = {"qvppc", "-t", tmp.string()};
        for (const auto& a : args) w.push_back(a[0] == '-' || a[0] == '+' ? a : (work / a).string());
        return w;
    }

    // Runs the driver in this process with its passes in bin/.
    RunResult qvppc(const std::vector<std::string>& args) {
        // w owns the strings that argv points into, so it must outlive the drvmain call below. The
        // final null pointer ends argv the way a real main receives it.
        std::vector<std::string> w = words(args);
        std::vector<char*> argv;
        for (auto& s : w) argv.push_back(s.data());
        argv.push_back(nullptr);
        RunResult r;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // runmain turns the lambda's outcome into the exit status. The tool context is reset first
        // because the driver runs inside the test process and would otherwise keep state from the
        // previous run.
        r.status = tl::runmain([&] {
            tl::resettoolcontext();
            driver::DriverState state;
            // progdir needs its trailing slash; the passes and qvppc.qvf are found in this
            // directory.
            state.progdir = bin.string() + "/";
            return driver::drvmain(state, static_cast<int>(w.size()), argv.data());
        });
        // Output is normalised only after capture ends, so the expectations can compare T1/T2 and
        // bare file names.
        r.out = normal(testing::internal::GetCapturedStdout());
        r.err = normal(testing::internal::GetCapturedStderr());
        return r;
    }

    // Runs a built program as a child in a process group of its own.
    RunResult spawn(const std::string& program, const std::vector<std::string>& args) {
        platform::SpawnOptions opt;
        opt.newgroup = true;
        opt.stdoutpath = (root / "stdout").string();
        opt.stderrpath = (root / "stderr").string();
        auto result = platform::runprocess(program, args, opt);
        RunResult r;
        // Only a normal exit gives a status. Death by a signal is reported as -1 so it cannot be
        // mistaken for an exit code.
        r.status = result.end == platform::ProcessResult::End::Exited ? result.status : -1;
        r.out = normal(readfile(root / "stdout"));
        r.err = normal(readfile(root / "stderr"));
        return r;
    }

    // Temporaries become T1 and T2, the work and bin directories vanish.
    std::string normal(std::string text) {
        // .../qvXXXXXX/qv.qvN
        for (size_t at = 0; (at = text.find("/qv.qv", at)) != std::string::npos;) {
            // end covers "/qv.qv" plus one digit. The check requires "/qv" exactly nine characters
            // before it, i.e. a six-character directory name. Anything else is skipped one
            // character on.
            size_t end = at + 7;
            if (end > text.size() || at < 9 || text.compare(at - 9, 3, "/qv") != 0) {
                ++at;
                continue;
            }
            // Walks back to a blank, tab, double quote or newline to take the whole absolute path.
            // The path is then replaced by "T" and its last digit. E.g.
            // "\"/r/tmp/qvAb12Cd/qv.qv2\"" becomes "\"T2\"", and the search resumes just after the
            // new "T2".
            size_t start = at - 9;
            while (start > 0 && std::string(" \t\"\n").find(text[start - 1]) == std::string::npos) --start;
            text.replace(start, end - start, std::string("T") + text[end - 1]);
            at = start + 2;
        }
        // Temporaries are rewritten first. Stripping the work/ and bin/ prefixes then leaves names
        // like "a.c", "out/a.o" or "qvppc.qvf".
        for (const auto& dir : {work, bin}) {
            std::string prefix = dir.string() + "/";
            for (size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
        }
        return text;
    }

    // The pass log, one line per pass run, arguments separated by blanks.
    std::vector<std::string> passlog() {
        // A run with no pass leaves no log, so this gives an empty list. The log accumulates
        // across several driver runs within one test.
        std::vector<std::string> lines;
        std::istringstream in(normal(readfile(root / "log")));
        for (std::string line; std::getline(in, line);) {
            // Tabs become blanks so a line reads like the expected strings. A blank inside an
            // argument can no longer be told apart, so FileNameIsOneArgumentWhateverItHolds reads
            // the raw log instead.
            std::replace(line.begin(), line.end(), '\t', ' ');
            lines.push_back(line);
        }
        return lines;
    }
    std::vector<std::string> passnames() {
        std::vector<std::string> names;
        // The first word of each log line is the pass's name, so this lists the passes in the
        // order they ran.
        for (auto& line : passlog()) names.push_back(line.substr(0, line.find(' ')));
        return names;
    }
    // An empty tmp means the driver removed both its files and its own qvXXXXXX directory.
    bool tempsgone() { return fs::is_empty(tmp); }
};

TEST_F(DriverTest, VersionTextEndsWithStatusOne) {
    // "-vers" prints the version line on standard error and still ends with status 1.
    RunResult r = qvppc({"-vers"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ORBELT Software PPC C Cross Compiler V4.3.6 - 02 Oct 2012 - Linux\n");
}

TEST_F(DriverTest, UsageWithoutAFile) {
    std::vector<std::string> bare = {"qvppc"};
    // drvmain is called directly so the command has no "-t" either. It is the driver started with
    // no arguments at all.
    std::vector<char*> argv = {bare[0].data(), nullptr};
    testing::internal::CaptureStderr();
    int status = tl::runmain([&] {
        tl::resettoolcontext();
        driver::DriverState state;
        state.progdir = bin.string() + "/";
        return driver::drvmain(state, 1, argv.data());
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // "wa##" must not appear anywhere in the usage text.
    EXPECT_NE(err.find("\nusage: qvppc [options] files\n    -a*>  assembler options\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("wa##"), std::string::npos) << "hidden options stay hidden";

    // options without a file: the usage text too, a forgotten file is no success
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-v"}, {"-o", "x.o"}}) {
        // "-o x.o" names an output but no source. Like "-v" alone, it must give the usage text and
        // status 1.
        RunResult v = qvppc(args);
        EXPECT_EQ(v.status, 1);
        EXPECT_NE(v.err.find("\nusage: qvppc [options] files\n"), std::string::npos) << v.err;
        EXPECT_EQ(v.out, "");
    }
}

TEST_F(DriverTest, NoExecutePrintsFourCommandsAndRunsNothing) {
    // -x prints each command on stdout and each file name on stderr. The temporaries alternate:
    // cpppc writes T1, cgppc T2, coppc reads T2 into T1, and cappc reads T1.
    RunResult r = qvppc({"-x", "a.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "a.c:\n");
    EXPECT_EQ(r.out, std::string("\"cpppc\" -o \"T1\" ") + kVers + " \"a.c\"\n"
                     "\"cgppc\" -o \"T2\" \"T1\"\n"
                     "\"coppc\" -o \"T1\" \"T2\"\n"
                     "\"cappc\" -o \"a.o\" \"T1\"\n");
    EXPECT_FALSE(fs::exists(root / "log"));
    EXPECT_TRUE(tempsgone());
}

TEST_F(DriverTest, NoExecuteNeedsNoTemporaryDirectory) {
    // Nothing runs, so a temporary directory that cannot be made is no error.
    RunResult r = qvppc({"-x", "-t", "nodir", "-no", "a.c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("\"cpppc\" -o \"T1\" ") + kVers + " \"a.c\"\n"
                     "\"cgppc\" -o \"T2\" -no \"T1\"\n"
                     "\"cappc\" -o \"a.o\" \"T2\"\n");
    EXPECT_FALSE(fs::exists(work / "nodir"));
}

TEST_F(DriverTest, VerboseEchoesEachCommandAfterATab) {
    // With -v the file name and each tab-indented command both go to stdout, and the passes really
    // run.
    RunResult r = qvppc({"-v", "-no", "a.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("a.c:\n\t\"cpppc\" -o \"T1\" ") + kVers + " \"a.c\"\n"
                     "\t\"cgppc\" -o \"T2\" -no \"T1\"\n"
                     "\t\"cappc\" -o \"a.o\" \"T2\"\n");
}

TEST_F(DriverTest, PassesChainThroughTemporariesWhichAreRemoved) {
    RunResult r = qvppc({"a.c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a.c:\n");
    // The nesting of prefixes shows each pass ran in order and read its predecessor's output.
    EXPECT_EQ(readfile(work / "a.o"), "cappc < coppc < cgppc < cpppc < int a;\n");
    // The version definition is one argument, the source the last one.
    std::vector<std::string> log = passlog();
    ASSERT_EQ(log.size(), 4u);
    // The -x quoting is gone by the time the pass sees it, which shows the definition arrives as
    // one argument.
    EXPECT_EQ(log[0], "cpppc -o T1 -d__VERS__=\"V4.3.6\" a.c");
    EXPECT_TRUE(tempsgone());
}

// name becomes the test's name. log is the expected normalised pass log, one string per pass run.
struct SequenceCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> log;
};

class PassSequence : public DriverTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(PassSequence, RunsThePassesWithTheirNames) {
    const SequenceCase& c = GetParam();
    // Unlike the Macros cases there is no -x here, so the passes really run and write root/log.
    RunResult r = qvppc(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(passlog(), c.log);
    EXPECT_TRUE(tempsgone());
}

// Adjacent string literals join, so each VERS use expands inside the expected lines. It is
// undefined again after the suite.
#define VERS "-d__VERS__=\"V4.3.6\""
// Together the cases map options onto chains. -no drops coppc. -s stops at assembly text, -sp at
// cpppc with -e, -sm at dependencies and -sa at the analyser. -es and -ec force a file's type, and
// -ep runs a .s file through cpppc with -ecr. -co, -cl and -ce redirect outputs. "&" defers a word
// to the end. One -p entry may hold several quoted words. Expected logs use the T1/T2 and
// prefix-free names that normal() produces.
INSTANTIATE_TEST_SUITE_P(
    Driver, PassSequence,
    ::testing::Values(
        SequenceCase{"NoOptimizer", {"-no", "a.c"},
                     {"cpppc -o T1 " VERS " a.c", "cgppc -o T2 -no T1", "cappc -o a.o T2"}},
        SequenceCase{"AssemblerText", {"-s", "a.c"},
                     {"cpppc -o T1 " VERS " a.c", "cgppc -o T2 T1", "coppc -o a.s T2"}},
        SequenceCase{"AssemblerTextNoOptimizer", {"-s", "-no", "a.c"},
                     {"cpppc -o T1 " VERS " a.c", "cgppc -o a.s -no T1"}},
        SequenceCase{"Preprocessor", {"-sp", "a.c"}, {"cpppc -o a.p -e " VERS " a.c"}},
        SequenceCase{"Dependencies", {"-sm", "a.c"}, {"cpppc -o a.o -md " VERS " a.c"}},
        SequenceCase{"Analyser", {"-sa", "a.c"}, {"cpppc -o a.sbr -an " VERS " a.c"}},
        SequenceCase{"PreprocessedTextSkippedByPreprocessor", {"-sp", "c.p"}, {}},
        SequenceCase{"PreprocessedTextSkippedByAnalyser", {"-sa", "c.p"}, {}},
        SequenceCase{"AssemblerSource", {"b.s"}, {"cappc -o b.o b.s"}},
        SequenceCase{"DotInDirectory", {"-no", "d.x/a.c"},
                     {"cpppc -o T1 " VERS " d.x/a.c", "cgppc -o T2 -no T1", "cappc -o d.x/a.o T2"}},
        SequenceCase{"PreprocessedAssembler", {"-ep", "b.s"},
                     {"cpppc -o T1 -ecr " VERS " b.s", "cappc -o b.o T1"}},
        SequenceCase{"AssemblerDependencies", {"-sm", "b.s"}, {"cappc -o b.o -md b.s"}},
        SequenceCase{"AllAssembler", {"-es", "a.c"}, {"cappc -o a.o a.c"}},
        SequenceCase{"AllC", {"-ec", "-no", "b.s"},
                     {"cpppc -o T1 " VERS " b.s", "cgppc -o T2 -no T1", "cappc -o b.o T2"}},
        SequenceCase{"ObjectDirectory", {"-co", "out", "-no", "a.c"},
                     {"cpppc -o T1 " VERS " a.c", "cgppc -o T2 -no T1", "cappc -o out/a.o T2"}},
        SequenceCase{"ListingDirectory", {"-l", "-cl", "lst", "a.c"},
                     {"cpppc -o T1 -l " VERS " a.c", "cgppc -o T2 -l T1", "coppc -o T1 T2",
                      "cappc -o a.o +l lst/a.ls T1"}},
        SequenceCase{"ListingBeside", {"-l", "b.s"}, {"cappc -o b.o -l b.s"}},
        SequenceCase{"ErrorFiles", {"-e", "-ce", "errs", "-eg", "a.c"},
                     {"cpppc -o T1 " VERS " -ge +e errs/a.err a.c", "cgppc -o T2 -ge +e errs/a.err T1",
                      "coppc -o T1 T2", "cappc -o a.o -ge +e errs/a.err T1"}},
        SequenceCase{"ErrorFileBeside", {"-e", "b.s"}, {"cappc -o b.o +e b.err b.s"}},
        SequenceCase{"PassOptions", {"-i", "inc", "-dX=1", "-p-w3", "-g-v", "-o-c", "-a-x", "a.c"},
                     {"cpppc -o T1 -i inc -dX=1 -w3 " VERS " a.c", "cgppc -o T2 -v T1", "coppc -o T1 -c T2",
                      "cappc -o a.o -i inc -x T1"}},
        SequenceCase{"DefinitionsForAssemblerSources", {"-dX=1", "b.s"}, {"cappc -o b.o -dX=1 b.s"}},
        SequenceCase{"DeferredOptionsGoLast", {"-p&-late", "-p-early", "-a&-z", "-eg", "-no", "a.c"},
                     {"cpppc -o T1 -early " VERS " -late -ge a.c", "cgppc -o T2 -no -ge T1",
                      "cappc -o a.o -z -ge T2"}},
        SequenceCase{"OneEntrySeveralOptions", {"-p-w1 -ck \"-dA=b c\"", "-sp", "a.c"},
                     {"cpppc -o a.p -w1 -ck -dA=b c -e " VERS " a.c"}}),
    [](const auto& info) { return std::string(info.param.name); });
#undef VERS

TEST_F(DriverTest, ErrorFileNameIsBesideTheSource) {
    // The +e name of an assembler source comes from its own path.
    RunResult r = qvppc({"-x", "-e", "b.s"});
    // Also shows how -x quotes the +e argument.
    EXPECT_EQ(r.out, "\"cappc\" -o \"b.o\" +e \"b.err\" \"b.s\"\n");
}

// err is compared exactly only when status is nonzero; a successful case must print just "a.c:".
// An empty line skips the -x output check.
struct MacroCase {
    const char* name;
    const char* config;
    std::vector<std::string> args;
    int status;
    const char* err;   // exact standard error after the file names
    const char* line;  // a line that the -x output holds
};

class Macros : public DriverTest, public ::testing::WithParamInterface<MacroCase> {};

TEST_P(Macros, ConfigurationAndMacros) {
    const MacroCase& c = GetParam();
    config(c.config);
    // -x goes first so no case runs a pass; only the printed commands and messages are compared.
    std::vector<std::string> args = {"-x"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = qvppc(args);
    EXPECT_EQ(r.status, c.status);
    std::string err = r.err;
    EXPECT_EQ(err, c.status == 0 ? "a.c:\n" : c.err);
    if (*c.line) {
        EXPECT_NE(r.out.find(std::string(c.line) + "\n"), std::string::npos) << r.out;
    }
}

// From the cases, "-mname:" takes comma-separated fields for cpppc, cgppc, coppc and cappc in
// turn, and a fifth field names a macro it excludes. "+a +b" fails while "+b +a" passes, so the
// exclusion depends on the order of selection. Configuration -co beats the command line,
// configuration lists are appended after command-line ones, and -m definitions are accepted only
// from the configuration.
INSTANTIATE_TEST_SUITE_P(
    Driver, Macros,
    ::testing::Values(
        MacroCase{"AppliedOnce", "-mopt:-x\n", {"+opt", "+opt", "a.c"}, 0, "",
                  "\"cpppc\" -o \"T1\" -x -d\"__VERS__=\\\"V4.3.6\\\"\" \"a.c\""},
        MacroCase{"SelectedInConfiguration", "-mopt:-x +opt\n", {"a.c"}, 0, "",
                  "\"cpppc\" -o \"T1\" -x -d\"__VERS__=\\\"V4.3.6\\\"\" \"a.c\""},
        MacroCase{"Exclusive", "-ma:,,,-q,b\n-mb:-y\n", {"+a", "+b", "a.c"}, 1,
                  "macros a and b are exclusive\n", ""},
        MacroCase{"ExclusionIsOneWay", "-ma:,,,-q,b\n-mb:-y\n", {"+b", "+a", "a.c"}, 0, "",
                  "\"cappc\" -o \"a.o\" -q \"T1\""},
        MacroCase{"EmptyFieldAddsNothing", "-mg:,-z\n", {"+g", "a.c"}, 0, "", "\"cgppc\" -o \"T2\" -z \"T1\""},
        MacroCase{"ConfigurationObjectDirectoryWins", "-co cfgout\n", {"-co", "cmdout", "a.c"}, 0, "",
                  "\"cappc\" -o \"cfgout/a.o\" \"T1\""},
        MacroCase{"ConfigurationListsAddAfterCommandLine", "-p-second\n", {"-p-first", "-sp", "a.c"}, 0, "",
                  "\"cpppc\" -o \"a.p\" -first -second -e -d\"__VERS__=\\\"V4.3.6\\\"\" \"a.c\""},
        MacroCase{"ExAcceptedWithoutEffect", "-ex\n", {"-ex", "-sp", "a.c"}, 0, "",
                  "\"cpppc\" -o \"a.p\" -e -d\"__VERS__=\\\"V4.3.6\\\"\" \"a.c\""},
        MacroCase{"InvalidOption", "-co x bogus\n", {"a.c"}, 1, "invalid option bogus in configuration file\n", ""},
        MacroCase{"BadDefinition", "-mnocolon\n", {"a.c"}, 1, "bad macro definition: nocolon\n", ""},
        MacroCase{"Redefined", "-mx:-a\n-mx:-b\n", {"a.c"}, 1, "macro x redefined\n", ""},
        MacroCase{"Unknown", "-ex\n", {"+zz", "a.c"}, 1, "unknown macro zz\n", ""},
        MacroCase{"DefinitionOnlyInConfiguration", "-ex\n", {"-mq:-x", "a.c"}, 1, "qvppc: unknown option -mq:-x\n",
                  ""},
        MacroCase{"EmptyConfiguration", "# nothing\n", {"a.c"}, 1, "no command found in qvppc.qvf\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, ConfigurationFileFromOption) {
    // The configuration given with -f supplies the macro o. Its -x lands on cpppc before -e; the
    // command-line -x is the no-execute switch.
    writefile(work / "other.qvf", "-mo:-x\n");
    RunResult r = qvppc({"-f", "other.qvf", "+o", "-x", "-sp", "a.c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("\"cpppc\" -o \"a.p\" -x -e ") + kVers + " \"a.c\"\n");
    // A missing -f file ends with status 1 and names the file as given.
    r = qvppc({"-f", "missing.qvf", "a.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "can't open file missing.qvf\n");
}

TEST_F(DriverTest, WildcardsKeepTheCaseOfNames) {
    writefile(work / "Up.C", "int u;\n");
    // The pattern is passed through unexpanded, so the driver does the matching. The expected
    // order puts "Up.C" before "a.c" and keeps the capital letters in the name.
    RunResult r = qvppc({"-x", "-sp", "*.[cC]"});
    EXPECT_EQ(r.err, "Up.C:\na.c:\n");
}

TEST_F(DriverTest, FullMacroListIsReported) {
    std::string cfg = "-mm:-x\n";
    // Fills the parser list with 128 configuration entries. The driver must then report "too many
    // parser options" with status 1 when macro m adds its -x, rather than silently dropping
    // options.
    for (int i = 0; i < 128; ++i) cfg += "-p-w" + std::to_string(i) + "\n";
    config(cfg);
    RunResult r = qvppc({"+m", "a.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "too many parser options\n");
}

struct OutcomeCase {
    const char* name;
    // a.c's text carries the "pass=action" word, e.g. "cgppc=1" makes cgppc exit with status 1
    // while reading a.c only.
    const char* first;    // text of a.c, which steers its passes
    const char* missing;  // a pass program taken away, or ""
    std::vector<std::string> args;
    int status;
    const char* err;
    std::vector<std::string> passes;
};

class Outcomes : public DriverTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcomes, StatusMessagesAndWhatRuns) {
    const OutcomeCase& c = GetParam();
    // c.c is always clean. x.txt has an unknown extension. a.p exists so that the last check can
    // prove the driver never wrote over it.
    writefile(work / "a.c", c.first);
    writefile(work / "c.c", "int c;\n");
    writefile(work / "x.txt", "");
    writefile(work / "a.p", "int p;\n");
    // Deleting a pass program makes its start fail, which the MissingPass case turns into
    // "execution failed" and status 2.
    if (*c.missing) fs::remove(bin / c.missing);
    RunResult r = qvppc(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(passnames(), c.passes);
    EXPECT_TRUE(tempsgone());
    EXPECT_EQ(readfile(work / "a.p"), "int p;\n");
}

// Cases, in order: status 1 from a pass drops the rest of a.c but c.c still builds. Status 2 stops
// everything. SIGSEGV (11 on Linux) and "success without output" fail only their file. A missing
// program stops the run with 2. Unknown file types are reported while b.s still assembles. An
// assembler source needs no temporary, so b.s builds even when nodir cannot be made. With -wa that
// failure ends with 2 instead. An outside object folder fails per source, a 33000-character
// argument overflows the command line, and -sp on a.p would write a.p itself.
INSTANTIATE_TEST_SUITE_P(
    Driver, Outcomes,
    ::testing::Values(
        OutcomeCase{"FailingPassSkipsTheRestOfItsFile", "cgppc=1", "", {"-no", "a.c", "c.c"}, 1, "",
                    {"cpppc", "cgppc", "cpppc", "cgppc", "cappc"}},
        OutcomeCase{"StatusTwoEndsTheRun", "cgppc=2", "", {"-no", "a.c", "c.c"}, 2, "", {"cpppc", "cgppc"}},
        OutcomeCase{"OtherSignalFailsTheFile", "cgppc=segv", "", {"-no", "a.c", "c.c"}, 1,
                    "cgppc: ended by signal 11\n", {"cpppc", "cgppc", "cpppc", "cgppc", "cappc"}},
        OutcomeCase{"SuccessWithoutOutputFailsTheFile", "cpppc=noout", "", {"-no", "a.c", "c.c"}, 1,
                    "cpppc: no output file T1\n", {"cpppc", "cpppc", "cgppc", "cappc"}},
        OutcomeCase{"MissingPassEndsTheRun", "", "cgppc", {"a.c", "b.s"}, 2, "WIN execution failed\n", {"cpppc"}},
        OutcomeCase{"UnknownFileTypeFailsAfterTheOthers", "", "", {"x.txt", "d.x/noext", "b.s"}, 1,
                    "unknown file type x.txt\nunknown file type d.x/noext\n", {"cappc"}},
        OutcomeCase{"TemporaryDirectoryCannotBeMade", "", "", {"-t", "nodir", "a.c", "b.s"}, 1,
                    "can't create temporary directory in nodir\n", {"cappc"}},
        OutcomeCase{"TemporaryDirectoryFailureWithParentWindow", "", "", {"-wa5", "-t", "nodir", "a.c", "b.s"}, 2,
                    "can't create temporary directory in nodir\n", {}},
        OutcomeCase{"MissingObjectFolderNamesTheSource", "", "", {"-co", "nodir", "a.c", "b.s"}, 1,
                    "a.c: can't create nodir/a.o\nb.s: can't create nodir/b.o\n", {}},
        OutcomeCase{"TooLongCommandStops", "", "", {"-d" + std::string(33000, 'A'), "a.c", "c.c"}, 1,
                    "command line too long\n", {}},
        OutcomeCase{"OutputNeverOverwritesItsSource", "", "", {"-ec", "-sp", "a.p"}, 1,
                    "output file a.p is the source file\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, ParentWindowTurnsAFailureIntoStatusTwo) {
    // With the -wa/-wb options a clean build still ends with 0.
    RunResult ok = qvppc({"-wa5", "-wb0x401", "a.c"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    // Now cpppc fails on a.c. With the window options that failure ends the run with 2 before b.s
    // is assembled.
    writefile(work / "a.c", "cpppc=1");
    EXPECT_EQ(qvppc({"-wa5", "-wb0x401", "a.c", "b.s"}).status, 2);
    // The log holds both runs: the first run's four passes, then the lone cpppc of the failed one.
    EXPECT_EQ(passnames(), (std::vector<std::string>{"cpppc", "cgppc", "coppc", "cappc", "cpppc"}));
    EXPECT_TRUE(tempsgone());
}

TEST_F(DriverTest, PassesAreReapedEvenWhenChildSignalsAreIgnored) {
    // On POSIX, ignoring SIGCHLD lets the system reap children by itself, so a plain wait can find
    // no child. The driver must still collect each pass's status and go on.
    struct sigaction old {}, ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, &old);
    // The old action is restored before any expectation, so a failure here cannot leave SIGCHLD
    // ignored for later tests.
    RunResult r = qvppc({"-no", "a.c"});
    ::sigaction(SIGCHLD, &old, nullptr);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(passnames(), (std::vector<std::string>{"cpppc", "cgppc", "cappc"}));
}

TEST_F(DriverTest, FileNameIsOneArgumentWhateverItHolds) {
    // The name holds a double quote and a blank, both of which the -x quoting has to handle.
    writefile(work / "we\"ird name.c", "int w;\n");
    RunResult r = qvppc({"-sp", "we\"ird name.c"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = normal(readfile(root / "log"));
    // The raw tab-separated log shows the name arrives as one argument, with the quote and blank
    // untouched.
    EXPECT_EQ(log, "cpppc\t-o\twe\"ird name.p\t-e\t-d__VERS__=\"V4.3.6\"\twe\"ird name.c\n");
}

TEST_F(DriverTest, TemporaryDirectoryComesFromOptionThenEnvironment) {
    struct Case {
        // Variables are checked in the order QVTEMP, TMP, TMPDIR. A case sets its own variable and
        // those after it and unsets those before. E.g. the "TMP" case unsets QVTEMP and sets TMP
        // and TMPDIR, expecting root/TMP. That shows TMP wins over TMPDIR.
        const char* variable;  // set to root/<variable>; the later ones are unset
        bool option;           // -t root/tmp given as well
        std::string parent;
    };
    const Case cases[] = {{"QVTEMP", true, "tmp"}, {"QVTEMP", false, "QVTEMP"}, {"TMP", false, "TMP"},
                          {"TMPDIR", false, "TMPDIR"}};
    // The previous values of all three variables are saved here and restored after the loop.
    const char* names[] = {"QVTEMP", "TMP", "TMPDIR"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
    }
    for (const auto& c : cases) {
        bool set = false;
        for (const char* n : names) {
            if (std::string(n) == c.variable) set = true;
            if (set) {
                fs::create_directories(root / n);
                ::setenv(n, (root / n).c_str(), 1);
            } else {
                ::unsetenv(n);
            }
        }
        // Built by hand rather than with words(), so -t appears only when the case asks for it.
        std::vector<std::string> w = {"qvppc", "-x", "-s", (work / "a.c").string()};
        if (c.option) w.insert(w.begin() + 1, {"-t", tmp.string()});
        std::vector<char*> argv;
        for (auto& a : w) argv.push_back(a.data());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = tl::runmain([&] {
            tl::resettoolcontext();
            driver::DriverState state;
            state.progdir = bin.string() + "/";
            return driver::drvmain(state, static_cast<int>(w.size()), argv.data());
        });
        std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0);
        std::string prefix = "\"cpppc\" -o \"" + (root / c.parent).string() + "/qv";
        // rfind(prefix, 0) == 0 tests whether the raw -x output starts with the command writing
        // into a qv directory under the expected parent.
        EXPECT_EQ(out.rfind(prefix, 0), 0u) << c.variable << c.option << ": " << out;
    }
    for (auto& [n, v] : saved) {
        if (v) ::setenv(n.c_str(), v->c_str(), 1);
        else ::unsetenv(n.c_str());
    }
}

// A bounded random walk over option words and configuration files: whatever
// the mix, -x runs nothing, the status is 0 or 1 and no temporary stays.
TEST_F(DriverTest, RandomOptionsAndConfigurationsEndCleanly) {
    // Pieces mix valid and broken words: a lone "-", "--", an unclosed quote, an empty word,
    // macros that name each other as exclusive, and patterns.
    const char* pieces[] = {"-a&-q", "-ce", "-co", "-cl", "-d", "-dX=1", "-ec", "-eg", "-ep", "-es", "-e", "-g",
                            "-i", "-l", "-no", "-o", "-p\"a b\"", "-sa", "-sm", "-sp", "-s", "-t", "-v", "-wa5",
                            "-wb0x", "-m", "-mq:-x,-y,,,r", "-mr:,-k,,,q", "-m:", "+q", "+r", "+", "-", "--", "a.c",
                            "b.s", "x.txt", "c.p", "d.x/a.c", "*.c", "'a b'", "\"open", "#c", "-lv", "-i\\", ""};
    // A fixed seed makes every round repeat exactly, so a failure message (configuration /
    // arguments) can be replayed.
    std::mt19937 rng(20121002);
    auto piece = [&] { return std::string(pieces[rng() % std::size(pieces)]); };
    for (int round = 0; round < 150; ++round) {
        // Odd rounds start with two valid macros, so "+q" and "+r" can succeed. Even rounds often
        // give a configuration with no command at all.
        std::string cfg = round % 2 ? "-ex -mq:-x,-y,,,r -mr:,-k,,,q\n" : "";
        // Words are joined by blanks or "\r\n", which tests both separators in the configuration
        // reader.
        for (unsigned i = rng() % 6; i > 0; --i) cfg += piece() + (rng() % 3 ? " " : "\r\n");
        config(cfg);
        std::vector<std::string> args = {"-x"};
        for (unsigned i = rng() % 7; i > 0; --i) args.push_back(piece());
        RunResult r = qvppc(args);
        // With -x first, any mix must end with 0 or 1. There must never be a temporary left or a
        // pass run, and the first failure stops the loop with its inputs printed.
        EXPECT_TRUE(r.status == 0 || r.status == 1) << cfg << " / " << ::testing::PrintToString(args);
        ASSERT_TRUE(tempsgone()) << cfg << " / " << ::testing::PrintToString(args);
        ASSERT_FALSE(fs::exists(root / "log"));
    }
}

struct SplitCase {
    const char* text;
    std::vector<std::string> args;
};
class SplitArgs : public ::testing::TestWithParam<SplitCase> {};
TEST_P(SplitArgs, LikeACommandLine) { EXPECT_EQ(driver::splitargs(GetParam().text), GetParam().args); }
INSTANTIATE_TEST_SUITE_P(
    Driver, SplitArgs,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"  -a \t -b  ", {"-a", "-b"}},
                      SplitCase{"-d\"X=a b\"", {"-dX=a b"}}, SplitCase{"\"\"", {""}},
                      SplitCase{"-d\"__VERS__=\\\"V\\\"\"", {"-d__VERS__=\"V\""}},
                      SplitCase{"a\\\\b \"c\\\\\" d", {"a\\\\b", "c\\", "d"}}));

// ---- the built program itself ----

class DriverProgram : public DriverTest {
protected:
    // A copy of qvppc beside the stand-in passes.
    std::string install() {
        fs::copy_file(QVPPC_PATH, bin / "qvppc", fs::copy_options::overwrite_existing);
        return (bin / "qvppc").string();
    }
};

TEST_F(DriverProgram, RefusesToRunWithoutConfigurationFile) {
    std::string prog = install();
    // Without qvppc.qvf beside it, the installed driver refuses to start at all.
    fs::remove(bin / "qvppc.qvf");
    RunResult r = spawn(prog, words({"a.c"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "can't open file qvppc.qvf\n");  // bin/ is removed by normal()
    // The raw standard error names the full path. The normalised one drops bin/.
    EXPECT_EQ(readfile(root / "stderr"), "can't open file " + (bin / "qvppc.qvf").string() + "\n");
}

TEST_F(DriverProgram, FindsItsPassesThroughALink) {
    std::string prog = install();
    fs::create_directories(root / "link");
    // root/link holds only the link. The passes that ran, seen in the log, can only have been
    // found through the link's target in bin/.
    fs::create_symlink(prog, root / "link" / "qvppc");
    std::vector<std::string> args = words({"a.c"});
    // Only the program path is the link; the arguments still carry "-t tmp" and the absolute
    // source path.
    RunResult r = spawn((root / "link" / "qvppc").string(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(passnames(), (std::vector<std::string>{"cpppc", "cgppc", "coppc", "cappc"}));
}

TEST_F(DriverTest, OutputsNamedAfterTheSourceNeverFollowALink) {
    // a folder handed to the user: where the object and the assembly text
    // go, links to places outside it, one of them to nothing
    fs::create_directories(root / "outside");
    // a.o links to an existing file outside work. c.s and b.err link to files that do not exist
    // yet.
    writefile(root / "outside" / "kept.o", "kept");
    fs::create_symlink(root / "outside" / "kept.o", work / "a.o");
    fs::create_symlink(root / "outside" / "created.s", work / "c.s");
    fs::create_symlink(root / "outside" / "created.err", work / "b.err");
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"a.c"}, "output file a.o is a symbolic link\n"},
        {{"-s", "c.c"}, "output file c.s is a symbolic link\n"},
        {{"-e", "-s", "b.c"}, "output file b.err is a symbolic link\n"},
    };
    // Each output that would be named after its source is a link. The driver must stop with status
    // 1 and name that output instead of writing through the link.
    for (const Case& c : cases) {
        RunResult r = qvppc(c.args);
        EXPECT_EQ(r.status, 1) << c.args.back();
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Nothing outside work may change: the file behind a.o stays as it was, and neither dangling
    // link target gets created.
    EXPECT_EQ(readfile(root / "outside" / "kept.o"), "kept");
    EXPECT_FALSE(fs::exists(root / "outside" / "created.s"));
    EXPECT_FALSE(fs::exists(root / "outside" / "created.err"));
}

TEST_F(DriverProgram, InterruptLeavesNoTemporaryAndEndsWithTwo) {
    std::string prog = install();
    writefile(work / "a.c", "cgppc=sigint");
    RunResult r = spawn(prog, words({"a.c", "c.c"}));
    EXPECT_EQ(r.status, 2) << r.err;
    // The run ended at the interrupt: c.c was never started and no coppc or cappc ran.
    EXPECT_EQ(passnames(), (std::vector<std::string>{"cpppc", "cgppc"}));
    EXPECT_TRUE(tempsgone());
}

TEST_F(DriverProgram, DefaultConfigurationGivesFourBytePointers) {
    // The build puts qvppc.qvf beside the program.
    RunResult r = spawn(QVPPC_PATH, {"qvppc", "-x", "-t", tmp.string(), "a.c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"cpppc\" -o \"T1\" -m0x3030 -d"), std::string::npos) << r.out;
    r = spawn(QVPPC_PATH, {"qvppc", "-x", "-t", tmp.string(), "+debug", "a.c"});
    EXPECT_NE(r.out.find("\"cpppc\" -o \"T1\" -m0x3030 -x -xp -d"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"cappc\" -o \"a.o\" -x \"T1\""), std::string::npos) << r.out;
}

TEST_F(DriverProgram, AssemblesWithTheRealAssembler) {
    std::string prog = install();
    // CAPPC_PATH is the real assembler. Only the driver around it is the installed copy.
    fs::copy_file(CAPPC_PATH, bin / "cappc", fs::copy_options::overwrite_existing);
    writefile(work / "t.s", "start:\n\tdc.b\t1\n");
    RunResult r = spawn(prog, words({"-es", "t.s"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string obj = readfile(work / "t.o");
    // The object must exist and start with the byte the assembler's objects begin with.
    ASSERT_FALSE(obj.empty());
    EXPECT_EQ(static_cast<unsigned char>(obj[0]), 0xCC);
}

TEST_F(DriverProgram, PreprocessedAssemblerReportsTheUsersPlace) {
#ifndef CPPPC_PATH
    GTEST_SKIP() << "the parser is not built";
#else
    std::string prog = install();
    fs::copy_file(CPPPC_PATH, bin / "cpppc", fs::copy_options::overwrite_existing);
    fs::copy_file(CAPPC_PATH, bin / "cappc", fs::copy_options::overwrite_existing);
    writefile(work / "p.s", "#define N 2\n dc.b N\n bogus\n dc.b N\n");
    RunResult r = spawn(prog, words({"-ep", "p.s"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("p.s:3\tunknown instruction bogus"), std::string::npos) << r.err;
    // No temporary name may leak into the messages.
    EXPECT_EQ(r.err.find("T1"), std::string::npos) << r.err;
    EXPECT_TRUE(tempsgone());
#endif
}

TEST_F(DriverProgram, CompilesCThroughTheRealPasses) {
#ifndef REAL_PASSES
    GTEST_SKIP() << "not every pass is built";
#else
    writefile(work / "m.c", "int x = 1;\nint f(void) { return x; }\n");
    RunResult r = spawn(QVPPC_PATH, {"qvppc", "-t", tmp.string(), (work / "m.c").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string obj = readfile(work / "m.o");
    ASSERT_FALSE(obj.empty());
    EXPECT_EQ(static_cast<unsigned char>(obj[0]), 0xCC);
    EXPECT_TRUE(tempsgone());
#endif
}

TEST_F(DriverProgram, AnInvalidProgramIsRefusedWithAndWithoutDebug) {
#ifndef REAL_PASSES
    GTEST_SKIP() << "not every pass is built";
#else
    // a conditional is no lvalue, also where its test is a known constant
    writefile(work / "m.c", "int x, y;\nint main(void) { int k = 1; (k ? x : y) = 5; return x; }\n");
    // Runs once without and once with +debug. Each run must fail with the same position and leave
    // no object behind.
    for (const char* debug : {"", "+debug"}) {
        std::vector<std::string> args{"qvppc", "-t", tmp.string(), (work / "m.c").string()};
        if (*debug) args.insert(args.begin() + 1, debug);
        RunResult r = spawn(QVPPC_PATH, args);
        EXPECT_EQ(r.status, 1) << debug;
        EXPECT_NE(r.err.find("m.c:2(42) invalid lvalue"), std::string::npos) << debug << ": " << r.err;
        EXPECT_FALSE(fs::exists(work / "m.o")) << debug;
    }
    EXPECT_TRUE(tempsgone());
#endif
}

// A program the code generator refuses (a frame past the reach of its
// offsets) leaves the assembly text of -s -no as it was: no partial text
// stands under its name.
TEST_F(DriverProgram, AGeneratorRefusalLeavesTheOldText) {
#ifndef REAL_PASSES
    GTEST_SKIP() << "not every pass is built";
#else
    // big needs 40000 bytes of frame. The error text expected below is "frame too large".
    writefile(work / "m.c", "int f(int i) { char big[40000]; big[i] = 1; return big[39999 - i]; }\n");
    // An existing m.s must stay as it was when the generator refuses.
    writefile(work / "m.s", "old\n");
    RunResult r = spawn(QVPPC_PATH, {"qvppc", "-t", tmp.string(), "-s", "-no", (work / "m.c").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("frame too large"), std::string::npos) << r.err;
    EXPECT_EQ(readfile(work / "m.s"), "old\n");
    EXPECT_TRUE(tempsgone());
#endif
}

// A source whose name reads like an option, given after "--", is built by
// every pass under that name.
TEST_F(DriverProgram, SourceNamedLikeAnOptionBuildsThroughEveryPass) {
#ifndef REAL_PASSES
    GTEST_SKIP() << "not every pass is built";
#else
    // Changes into work for the test and back in its destructor, even when an expectation fails.
    // The sources can then be given by relative name.
    struct InWork {
        fs::path old = fs::current_path();
        explicit InWork(const fs::path& dir) { fs::current_path(dir); }
        ~InWork() {
            std::error_code ec;
            fs::current_path(old, ec);
        }
    } inwork(work);
    writefile(work / "-m.c", "int main(void) { return 0; }\n");
    writefile(work / "+p.c", "int p;\n");
    writefile(work / "-l.s", "\tse_blr\n");
    struct Case {
        std::vector<std::string> options;
        const char* source;
        const char* made;
    } cases[] = {
        {{}, "-m.c", "-m.o"},
        {{"+debug", "-e", "-l"}, "+p.c", "+p.o"},
        {{"-l"}, "-l.s", "-l.ls"},
    };
    // "--" ends the options, so "-m.c", "+p.c" and "-l.s" are sources. Each case removes its
    // expected output first, so that file's existence proves this run made it.
    for (const Case& c : cases) {
        fs::remove(work / c.made);
        std::vector<std::string> args{"qvppc", "-t", tmp.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"--", c.source});
        RunResult r = spawn(QVPPC_PATH, args);
        EXPECT_EQ(r.status, 0) << c.source << ": " << r.err;
        EXPECT_TRUE(fs::exists(work / c.made)) << c.made;
    }
    EXPECT_TRUE(tempsgone());
#endif
}

// A pass given options but no file (or a pattern that matches none) has
// nothing to do: that is no success, as for the driver.
TEST_F(DriverProgram, NoFileToWorkOnEndsWithStatusOne) {
#ifndef REAL_PASSES
    GTEST_SKIP() << "not every pass is built";
#else
    // The driver and every real pass are taken from the build directory.
    const fs::path dir = fs::path(QVPPC_PATH).parent_path();
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"cappc", {"-l"}, "usage: cappc [options] files"},
        {"cappc", {"-l", (work / "nomatch*.s").string()}, "usage: cappc [options] files"},
        {"cpppc", {"-l"}, "usage: cpppc [options] file"},
        {"cpppc", {"-l", (work / "nomatch*.c").string()}, "usage: cpppc [options] file"},
        {"coppc", {"-c", (work / "nomatch*.c").string()}, "usage: coppc [options] file"},
        {"cgppc", {"-l", (work / "nomatch*.c").string()}, "missing input file"},
        {"qvppc", {"-l", (work / "nomatch*.c").string()}, "usage: qvppc [options] files"},
    };
    // Each program gets options but no usable file. It must end with 1, say the given text on
    // stderr and print nothing on stdout.
    for (const Case& c : cases) {
        std::vector<std::string> args{c.program};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = spawn((dir / c.program).string(), args);
        EXPECT_EQ(r.status, 1) << c.program << " " << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
#endif
}

// ---- stopped from outside

// What `timeout`, a cancelled job, a closed terminal or a closed pipe send to
// the program alone: it ends the pass it waits for, removes what it made and
// ends with 2, as after Ctrl-C.
class Stopped : public DriverProgram, public ::testing::WithParamInterface<int> {
protected:
    // Starts program, waits until its pass stand-in hangs, sends the signal
    // to the program only, and returns its exit status (-1: it did not exit).
    int stopwhilehanging(const std::string& program, const std::vector<std::string>& args, pid_t& child) {
        // posix_spawn takes mutable char pointers, so the arguments are copied into strings it may
        // point into.
        std::vector<char*> argv;
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptors 1 and 2 are opened on files in the child, so the caller can read the
        // program's output after it ends.
        posix_spawn_file_actions_addopen(&actions, 1, (root / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (root / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        // No process-group attribute is set, so the signal sent below by pid reaches only the
        // program, not its passes.
        int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -1;
        // (the stand-in names itself in the file when it hangs; a program
        // that ended before is a failure at once, whatever the machine's pace)
        child = 0;
        int status = 0;
        while (child == 0) {
            std::istringstream(readfile(root / "child")) >> child;
            if (child != 0) break;
            // If the program ends before any pass hangs, it is reaped here and the test fails at
            // once instead of polling forever.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ADD_FAILURE() << "ended before its pass hung:\n" << readfile(root / "stderr");
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(pid, GetParam());
        // waitpid is retried while a signal interrupts it. Any other error leaves status from the
        // last successful wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Signal 0 only probes. ESRCH means the pid no longer exists, so the pass was ended and
    // reaped.
    static bool gone(pid_t pid) { return pid > 0 && ::kill(pid, 0) < 0 && errno == ESRCH; }
};

TEST_P(Stopped, DriverEndsItsPassAndRemovesItsTemporaries) {
    std::string prog = install();
    writefile(work / "a.c", "cgppc=hang");
    pid_t child = 0;
    // The program must end with 2, its hanging cgppc must be gone, c.c must never start, and tmp
    // must be empty.
    EXPECT_EQ(stopwhilehanging(prog, words({"a.c", "c.c"}), child), 2) << readfile(root / "stderr");
    EXPECT_TRUE(gone(child)) << "the pass still runs";
    EXPECT_EQ(passnames(), (std::vector<std::string>{"cpppc", "cgppc"}));
    EXPECT_TRUE(tempsgone());
}

TEST_P(Stopped, ProgramBuilderRemovesTheAssemblyTextAndItsFolder) {
    // qvbuild beside a stand-in driver that writes the assembly text beside
    // the source, then hangs
    fs::copy_file(QVBUILD_PATH, bin / "qvbuild", fs::copy_options::overwrite_existing);
    writefile(bin / "qvppc", std::string(kStandIn).replace(std::string(kStandIn).find("act=\"\""), 6,
                                                            "printf 'x\\n' > \"${in%.c}.s\"; act=\"\""));
    fs::permissions(bin / "qvppc", fs::perms::owner_all);
    fs::create_directories(bin / "runtime");
    writefile(bin / "runtime" / "startup.s", "");
    writefile(work / "a.c", "qvppc=hang");
    const char* was = std::getenv("TMPDIR");
    const std::string saved = was ? was : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    pid_t child = 0;
    int status = stopwhilehanging((bin / "qvbuild").string(), {"qvbuild", (work / "a.c").string()}, child);
    if (was) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_EQ(status, 2) << readfile(root / "stderr");
    EXPECT_TRUE(gone(child)) << "the driver still runs";
    EXPECT_FALSE(fs::exists(work / "a.s")) << "the assembly text is left in the way of the next build";
    EXPECT_TRUE(tempsgone());
}

// Each signal runs both Stopped tests. sigabbrev_np gives the short signal name, such as "TERM",
// for the test's name.
INSTANTIATE_TEST_SUITE_P(Signals, Stopped, ::testing::Values(SIGTERM, SIGHUP, SIGPIPE, SIGINT),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(sigabbrev_np(i.param)); });

// ---- installing

// `cmake --install` into a fresh prefix gives a tool chain that works from
// there: the driver finds its configuration file and its passes beside it.
TEST(Install, FreshPrefixAssemblesThroughTheDriver) {
    // A fresh scratch directory serves as the installation prefix, separate from the fixture's
    // tree.
    scratch::Dir prefix("qvinstall");
    ASSERT_TRUE(prefix.made());
    fs::path root = prefix.path();
    std::string log = (root / "install.log").string();
    // Every path is single-quoted for the shell, and all install output goes to a log shown on
    // failure.
    std::string cmd = std::string("'") + CMAKE_COMMAND_PATH + "' --install '" + BUILD_DIR + "' --prefix '" +
                      (root / "usr").string() + "' >'" + log + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readfile(log);
    fs::path bin = root / "usr" / "bin";
    // These programs and the configuration must all be present in the prefix's bin.
    for (const char* name : {"qvppc", "qvppc.qvf", "cpppc", "cappc", "qvobjdump", "vekrun"})
        EXPECT_TRUE(fs::exists(bin / name)) << name;
    fs::create_directories(root / "work");
    writefile(root / "work" / "t.s", "start:\n\tdc.b\t1\n\tnop\n");
    // Runs from the work directory with a relative name, so only what was installed in the prefix
    // is used.
    cmd = "cd '" + (root / "work").string() + "' && '" + (bin / "qvppc").string() + "' -es t.s >run.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readfile(root / "work" / "run.log");
    std::string obj = readfile(root / "work" / "t.o");
    ASSERT_FALSE(obj.empty());
    EXPECT_EQ(static_cast<unsigned char>(obj[0]), 0xCC);

#ifdef REAL_PASSES
    // the README's C route from the prefix alone: qvbuild finds the driver,
    // the assembler and the run-time library beside itself; the program runs
    // on vekrun and stops at a source line in vek -c
    for (const char* name : {"qvbuild", "vek", "runtime/startup.s", "runtime/helpers.s", "runtime/float.s"})
        EXPECT_TRUE(fs::exists(bin / name)) << name;
    writefile(root / "work" / "prog.c",
              "int total;\nint sum(int n)\n{\n    int s = 0;\n    int i;\n    for (i = 1; i <= n; i++)\n"
              "        s += i;\n    return s;\n}\nint main(void)\n{\n    total = sum(10);\n    return total;\n}\n");
    // The debugger is driven by these commands on standard input: stop at prog.c:8, run, show s,
    // quit.
    writefile(root / "work" / "cmds.in", "break prog.c:8\ngo\nx s\nquit\n");
    // DISPLAY and WAYLAND_DISPLAY are removed. TMPDIR and XDG_CONFIG_HOME point into the prefix's
    // scratch root, so the run writes there.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR='" + root.string() + "' XDG_CONFIG_HOME='" +
                            root.string() + "' ";
    cmd = "cd '" + (root / "work").string() + "' && " + env + "'" + (bin / "qvbuild").string() +
          "' +debug -o prog.o prog.c >build.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readfile(root / "work" / "build.log");
    // A successful build through qvbuild must not leave prog.s beside the source either.
    EXPECT_FALSE(fs::exists(root / "work" / "prog.s")) << "the assembly text is left beside the source";
    cmd = "cd '" + (root / "work").string() + "' && " + env + "'" + (bin / "vekrun").string() +
          "' -p total prog.o >run.log 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << readfile(root / "work" / "run.log");
    // vekrun must report main's return of 55.
    EXPECT_NE(readfile(root / "work" / "run.log").find("program ended, main returned 55"), std::string::npos)
        << readfile(root / "work" / "run.log");
    cmd = "cd '" + (root / "work").string() + "' && " + env + "'" + (bin / "vek").string() +
          "' -c prog.o <cmds.in >vek.log 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << readfile(root / "work" / "vek.log");
    // At the breakpoint the debugger's output must show s = 55.
    EXPECT_NE(readfile(root / "work" / "vek.log").find("s = 55"), std::string::npos)
        << readfile(root / "work" / "vek.log");
#endif
}

}  // namespace
