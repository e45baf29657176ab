// Command files, source lines, the vek program in batch mode, interrupts,
// and commands made of noise.
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "harness.h"
#include "platform/interrupt.h"
#include "platform/profile.h"
#include "vek/command/control/sessionfile.h"

namespace {

using vektest::Vek;

// A line with a NUL byte is named and not run (what follows the NUL would
// be dropped unseen).
TEST(CommandFiles, LinesCommentsLongAndUnterminatedLines) {
    qvtest::Scratch dir("vekcmd");
    dir.write("a.in", "; break @0x1000\nrem " + std::string(600, 'x') + "\r\nbreak @0x1004;break @0x1064\n" +
                          std::string("break @0x1008\0break @0x100c\n", 28) + "break _add");
    Vek v;
    v.run("input a.in");
    EXPECT_EQ(v.host.err, "");
    EXPECT_EQ(v.host.out, "#error: a.in:4: a NUL byte in the line; the line is not run\n");
    ASSERT_EQ(v.d->events.size(), 3u);
    EXPECT_EQ(v.d->events[0]->address, 0x1004u);
    EXPECT_EQ(v.d->events[2]->text, "_add");
    v.run("go; regs");
    EXPECT_EQ(v.pc(), 0x1004u);
    EXPECT_NE(v.host.out.find("pc:00001004"), std::string::npos);
}

TEST(CommandFiles, NestingEndsAt64Files) {
    qvtest::Scratch dir("vekcmd");
    for (int k = 0; k < 80; ++k) dir.write("n" + std::to_string(k) + ".in", "input n" + std::to_string(k + 1) + ".in\n");
    Vek v;
    v.run("input n0.in");
    EXPECT_EQ(v.host.out.find("Error"), std::string::npos);
    // The 65th file is refused by its name, once, and everything unwinds.
    EXPECT_EQ(v.host.out, "#error: n64.in: more than 64 nested command files\n");  // quiet: no echo
    EXPECT_EQ(v.d->cmdfiles, 0);
    EXPECT_FALSE(vek::outstate().cmdfile);
    EXPECT_TRUE(vek::openfiles().held.empty());
}

// A file that reads itself, twice a pass, would run 2^64 times: the second
// reading of a file already being read is refused at once.
TEST(CommandFiles, AFileBeingReadIsNotReadAgain) {
    qvtest::Scratch dir("vekcmd");
    dir.write("self.in", "input self.in\ninput ./self.in\nbreak @0x1000\n");
    Vek v;
    v.run("input self.in");
    EXPECT_EQ(v.host.out, "#error: self.in: cannot redirect: the file is being read\n"
                          "#error: ./self.in: cannot redirect: the file is being read\n");
    EXPECT_EQ(v.d->events.size(), 1u);
    EXPECT_EQ(v.d->cmdfiles, 0);
    EXPECT_TRUE(vek::openfiles().held.empty());
}

// A directory opens and reads as nothing: it is no command file, and the
// message says why.
TEST(CommandFiles, ADirectoryIsNoCommandFile) {
    qvtest::Scratch dir("vekcmd");
    std::filesystem::create_directory(dir.dir() / "sub");
    Vek v;
    EXPECT_EQ(v.d->runcmdfile("sub"), 0);
    EXPECT_EQ(v.host.err, "Error: sub: cannot redirect: not a regular file\n");
}

// A command file is looked for along the source path as the source windows
// look for their files: every directory named, an empty entry passed over.
TEST(CommandFiles, FoundAlongThePathAsSourcesAre) {
    qvtest::Scratch dir("vekcmd");
    std::filesystem::create_directory(dir.dir() / "far");
    dir.write("far/b.in", "break @0x1004");
    Vek v;
    v.run("path \"nowhere||far\"\ninput b.in");
    EXPECT_EQ(v.host.err, "");
    EXPECT_EQ(v.d->events.size(), 1u);
    EXPECT_EQ(vek::findsource(v.d->srcpath.text, "b.in"), "far/b.in");
}

TEST(CommandFiles, QuitStopsEveryFile) {
    qvtest::Scratch dir("vekcmd");
    dir.write("inner.in", "break @0x1000\nquit\nbreak @0x1002\n");
    dir.write("outer.in", "input inner.in\nbreak @0x1004\n");
    Vek v;
    v.run("input outer.in\nbreak @0x1006");
    ASSERT_EQ(v.d->events.size(), 1u);
    EXPECT_EQ(v.d->events[0]->address, 0x1000u);
    EXPECT_TRUE(v.d->quitting);
}

// A quit in a block, a loop's body or an event's body ends vek as a plain
// quit does: quietly, with nothing after it run.
TEST(CommandFiles, AQuitInBracesEndsQuietly) {
    for (const char* line : {"if (1) { quit; x 1 }", "while (1) {quit;}", "break _add {if (1) {quit;} x 1}\ngo"}) {
        SCOPED_TRACE(line);
        Vek v;
        v.run(std::string(line) + "\nx 2");
        EXPECT_TRUE(v.d->quitting);
        EXPECT_EQ(v.host.err, "");
        EXPECT_EQ(v.host.out.find(" = "), std::string::npos) << v.host.out;
    }
}

// A stop asked for in the windows while a line of a command file runs
// ends the file, also where the line itself takes it: a pause, a loop of
// the statement language, a run of the endless program. The file that ran
// it ends too, as a start file and from `input`; the next typed line runs.
TEST(CommandFiles, AStopTakenByTheLineEndsTheFile) {
    struct StopFirst : vektest::Capture {
        int calls = 0;
        bool pumpmsgs() override { return ++calls == 1; }
    };
    for (const char* taker : {"pause 100000", "while (1) {}", "go"}) {
        for (bool start : {true, false}) {
            SCOPED_TRACE(std::string(taker) + (start ? " (start file)" : " (input)"));
            qvtest::Scratch dir("vekcmd");
            dir.write("inner.in", std::string(taker) + "\nbreak @0x1000\n");
            dir.write("outer.in", "input inner.in\nbreak @0x1004\n");
            Vek v;
            StopFirst host;
            platform::setwindowhost(&host);
            if (start)
                v.d->runcmdfile("outer.in");
            else
                v.run("input outer.in");
            platform::setwindowhost(&v.host);
            EXPECT_EQ(host.calls, 1);
            EXPECT_TRUE(v.d->events.empty()) << host.out;
            EXPECT_EQ(v.d->cmdfiles, 0);
            v.run("break @0x1008");
            ASSERT_EQ(v.d->events.size(), 1u);
            EXPECT_EQ(v.d->events[0]->address, 0x1008u);
        }
    }
}

TEST(CommandFiles, AMissingFileIsReported) {
    Vek v;
    EXPECT_EQ(v.d->runcmdfile("no such file.in"), 0);
    EXPECT_EQ(v.host.err, "Error: no such file.in: cannot redirect\n");
}

TEST(SourceLines, TabsReopeningAndTheLastLine) {
    qvtest::Scratch dir("veksrc");
    dir.write("s.c", "one\n\tx\na\tb\nfour\nfive");
    Vek v(false);
    EXPECT_STREQ(v.d->readsrcline("s.c", 2), "    x");
    EXPECT_STREQ(v.d->readsrcline("s.c", 0), "a   b");
    EXPECT_STREQ(v.d->readsrcline("s.c", 5), "five");  // no line feed after it
    EXPECT_EQ(v.d->readsrcline("s.c", 0), nullptr);
    EXPECT_STREQ(v.d->readsrcline("s.c", 4), "four");
    EXPECT_STREQ(v.d->readsrcline("s.c", 1), "one");  // back: reopened
    EXPECT_STREQ(v.d->readsrcline("t.c", 1), "file not found: t.c");
    EXPECT_EQ(v.d->readsrcline("t.c", 2), nullptr);
    EXPECT_EQ(v.d->readsrcline(nullptr, 0), nullptr);
}

// (Ctrl-C raises the flag from its signal handler, whenever it comes: here
// it comes once the run has gone on a while (at its second look for a
// stop), so that no machine's speed decides where it meets the run)
TEST(Interrupt, CtrlCStopsAnEndlessRunAndTheNextLineRuns) {
    Vek v;
    platform::resetinterrupt();
    // At the endless loop first: wherever the key press meets the run, it
    // stops there.
    v.run("go main.c:17");
    ASSERT_EQ(v.where(), "main:17");
    v.host.out.clear();
    int pumps = 0;
    v.host.atpump = [&] {
        if (v.d->flags.running && ++pumps == 2) platform::raiseinterrupt();
    };
    v.run("go\nregs");
    v.host.atpump = nullptr;
    EXPECT_GE(pumps, 2);
    EXPECT_EQ(v.where(), "main:17");
    EXPECT_NE(v.host.out.find("pc:0000106"), std::string::npos);
    EXPECT_FALSE(platform::interrupted());
    EXPECT_EQ(v.d->flags.running, 0);
}

// A loop of the statement language ends at an interrupt as a run does.
TEST(Interrupt, CtrlCEndsAStatementLoop) {
    Vek v;
    platform::resetinterrupt();
    int pumps = 0;
    v.host.atpump = [&] {
        if (++pumps == 100) platform::raiseinterrupt();
    };
    v.run("x /q .k = 0; while (.k < 50000000) x /q .k = .k + 1");
    v.host.atpump = nullptr;
    EXPECT_TRUE(platform::interrupted());
    platform::resetinterrupt();
    v.run("x .k < 50000000");
    EXPECT_NE(v.host.out.find(" = 1\n"), std::string::npos) << v.host.out;
}

// Runs vek with stdin from a file; stdout and stderr into files.
struct Result {
    int status = -1;
    std::string out, err;
};
// bounded: a run that would not end is cut after 20 s and at 1 MB of file.
Result runvek(const qvtest::Scratch& dir, const std::string& args, const std::string& input, bool bounded = false) {
    dir.write("stdin.txt", input);
    std::string cmd = std::string(bounded ? "ulimit -f 1000; timeout 20 " : "") + VEK_PATH + " " + args +
                      " <stdin.txt >stdout.txt 2>stderr.txt";
    int raw = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = dir.read("stdout.txt");
    r.err = dir.read("stderr.txt");
    return r;
}

// A file that the output, the journal or a channel writes grows while it
// is read: reading it is refused, and so is writing into a file being read.
struct HeldCase {
    const char* name;
    const char* file;     // j.in before the run
    const char* input;    // the lines vek -c reads
    const char* error;    // what standard error says
};

class HeldFiles : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldFiles, AreNeitherReadNorWrittenWhileInUse) {
    const HeldCase& c = GetParam();
    qvtest::Scratch dir("vekheld");
    dir.write("j.in", c.file);
    const std::string before = c.file;
    Result r = runvek(dir, "-c -v", c.input, true);
    EXPECT_NE((r.err + r.out).find(c.error), std::string::npos) << r.err << r.out;
    EXPECT_EQ(r.status, 1);
    // nothing ran from it, nothing was added to it but what the writer wrote
    EXPECT_LT(dir.read("j.in").size(), 200u) << dir.read("j.in");
}

INSTANTIATE_TEST_SUITE_P(
    CommandFiles, HeldFiles,
    ::testing::Values(
        HeldCase{"output", "x 1\n", "output j.in\ninput j.in\n",
                 "Error: j.in: cannot redirect: the file is open for output\n"},
        HeldCase{"outputappend", "x 1\n", "output /a ./j.in\ninput j.in\n",
                 "Error: j.in: cannot redirect: the file is open for output\n"},
        HeldCase{"journal", "x 1\n", "record j.in\ninput j.in\n",
                 "Error: j.in: cannot redirect: the file is the command journal\n"},
        HeldCase{"channel", "x 1\n", "fopen /c:1 j.in\ninput j.in\n",
                 "Error: j.in: cannot redirect: the file is open as channel 1\n"},
        HeldCase{"outputinside", "output j.in\nx 1\n", "input j.in\n",
                 "#error: Can't Open j.in for output redirection: the file is being read\n"},
        HeldCase{"recordinside", "record j.in\nx 1\n", "input j.in\n",
                 "#error: cannot create file j.in: the file is being read\n"},
        HeldCase{"fopeninside", "fopen /c:2 j.in\nfwrite /c:2 \"x 1\\n\"\n", "input j.in\n",
                 "#error: Can't Open:j.in: the file is being read\n#error:  Unknown Channel: 2\n"}),
    [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

TEST(Program, UnknownAndInternalCommands) {
    qvtest::Scratch dir("vekprog");
    Result r = runvek(dir, "-c", "status\ninternals\nSTATUS\ngo/x\n; c\n");
    EXPECT_EQ(r.out, "STOPPED\n");
    EXPECT_EQ(r.err, "Error: unknown command: status\nError: unknown command: go/x\n");
    EXPECT_EQ(r.status, 1);
}

TEST(Program, AStartFileRunsAfterTheProgramLoads) {
    qvtest::Scratch dir("vekprog");
    dir.write("t.in", "break main.c:15 {regs}\ngo\nstep 3\nquit\nbreak add\n");
    Result r = runvek(dir, "-c -i t.in " + vektest::program(), "");
    EXPECT_NE(r.out.find("(1)   main.c:15  {regs} (user)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("***** breakpoint main.c:15\nr0:"), std::string::npos);
    EXPECT_EQ(r.out.find("break add"), std::string::npos);  // after quit
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    Result missing = runvek(dir, "-c -i t.in nosuch.o", "");
    EXPECT_NE(missing.out.find("#error: illegal breakpoint: main.c:15"), std::string::npos) << missing.out;
    EXPECT_EQ(missing.status, 1);
    // a start file that cannot be read: nothing runs, the piped commands neither
    Result nofile = runvek(dir, "-c -i nosuch.in " + vektest::program(), "regs\n");
    EXPECT_EQ(nofile.out.find("pc:"), std::string::npos) << nofile.out;
    EXPECT_EQ(nofile.err, "vek: can't open nosuch.in\n");
    EXPECT_EQ(nofile.status, 1);
    Result badoption = runvek(dir, "-c -z", "");
    EXPECT_EQ(badoption.status, 1);
}

// A raw image is announced where errors go, in their form, but its load
// went right: vek -c ends with status 0, typed or from a command file.
TEST(Program, ARawImageLoadsWithoutAFailure) {
    qvtest::Scratch dir("vekraw");
    dir.write("raw.bin", std::string("\x18\x00\x00\x00", 4));
    Result typed = runvek(dir, "-c raw.bin", "x $pc\n");
    EXPECT_EQ(typed.err, "Error: ***** absolute *****\n");
    EXPECT_NE(typed.out.find("A: 0x0(4)\n"), std::string::npos) << typed.out;
    EXPECT_NE(typed.out.find("$pc = 0x0"), std::string::npos) << typed.out;
    EXPECT_EQ(typed.status, 0);
    dir.write("r.in", "load raw.bin\n");
    Result file = runvek(dir, "-c -i r.in", "");
    EXPECT_NE(file.out.find("#error: ***** absolute *****\nA: 0x0(4)\n"), std::string::npos) << file.out;
    EXPECT_EQ(file.status, 0) << file.err;
    // a load that fails still fails
    EXPECT_EQ(runvek(dir, "-c nosuch.bin", "").status, 1);
}

// input without a name says so; fopen's path may look like an option
// group, as the statement's last word ("/tmp" a directory, no channel).
TEST(Program, InputWithoutANameAndFopensSlashPaths) {
    qvtest::Scratch dir("vekinput");
    Result r = runvek(dir, "-c", "input\ninput   ;x 1\nfopen /c:2 /tmp\nfopen /a\nfopen /c:3 /x/y\n");
    EXPECT_EQ(r.err, "Error: missing input file name \nError: missing input file name \n"
                     "Error: Can't Open:/tmp: not a regular file\nError: Can't Open:\n"
                     "Error: Can't Open:/x/y\n");
    EXPECT_NE(r.out.find("1 = 1"), std::string::npos) << r.out;
}

// A session's numbered entries are read from the file as it was when the
// load began, once: what the entries (or the windows) do meanwhile to the
// file changes nothing, and thousands of entries cost one reading.
TEST(Sessions, TheFileIsReadOnce) {
    qvtest::Scratch dir("vekssn");
    dir.write("s.ssn", "[Windows]\nVek=YES,0,0,9,9\n[Events]\n1=break @0x1000\n2=break @0x1004\n"
                       "[Monitors]\n1=monit 1\n");
    Vek v;
    vek::SessionWindows w;
    w.load = [&dir](const platform::Profile&, int) { dir.write("s.ssn", "[Windows]\nVek=YES,0,0,9,9\n"); };
    EXPECT_TRUE(vek::loadsession(*v.d, "s.ssn", 1, w));
    EXPECT_EQ(v.d->events.size(), 2u);
    EXPECT_EQ(v.d->monitors.size(), 1u);
    EXPECT_EQ(v.host.err, "");
    EXPECT_TRUE(vek::openfiles().held.empty());
}

// An event's body that holds a line break (an extension's command line may)
// would be cut in two by the file's lines: it is said at the save and left
// out, and the file holds only whole entries.
TEST(Sessions, ABodyWithALineBreakIsSaidAtTheSave) {
    qvtest::Scratch dir("vekssn");
    Vek v;
    v.d->docmd("break @0x1000 {x 1\nx 2}", 1);
    v.d->docmd("break @0x1004 {x 3}", 1);
    ASSERT_EQ(v.d->events.size(), 2u);
    ASSERT_NE(v.d->events[0]->body.find('\n'), std::string::npos);
    v.host.err.clear();
    EXPECT_TRUE(vek::savesession(*v.d, "s.ssn", 1, vek::headlesswindows("")));
    EXPECT_EQ(v.host.err, "Error: Session File: s.ssn: not kept, as loading the session would not make it:\n"
                          "break  @0x1000 {x 1\nx 2}: a line break, which no line of the file holds\n");
    const std::string saved = dir.read("s.ssn");
    EXPECT_NE(saved.find("[Events]\n1=break  @0x1004 {x 3}\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("x 2"), std::string::npos) << saved;
}

// Noise made of command words, locations and punctuation never crashes or
// hangs the interpreter (the sanitizers watch).
TEST(Fuzz, DocmdTakesNoise) {
    qvtest::Scratch dir("vekfuzz");
    const char* pieces[] = {"break", "watch", "delete", "b", "w", "del", "write", "input", "rem", "regs", "status",
                            "internals", "stop", "load", "/C:", "/A", "/S", "/I", "/E", "/", "*", "@0x100a", "@",
                            "add", "main.c:", "main.c:15", ":", "()", "fact()", "{", "}", "{regs}", ";", ",", " ",
                            "\t", "99999999999", "-1", "x.in", "\"", "\\", "\x01", "\xff", "quit", "/C:0", "0x"};
    std::mt19937 rng(27);
    Vek v;
    for (int k = 0; k < 3000; ++k) {
        std::string line;
        const int n = int(rng() % 8);
        for (int j = 0; j < n; ++j) line += pieces[rng() % std::size(pieces)];
        if (line.find("quit") != std::string::npos) continue;
        v.d->docmd(line.c_str(), int(rng() % 2));
    }
    v.run("delete *\ngo main.c:17");
    EXPECT_EQ(v.where(), "main:17");
}

}  // namespace
