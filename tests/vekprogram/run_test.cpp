// The commands in command files of the vek program without a screen, on a
// program that runs (loop.s: main -> add, main -> fact -> fact ..., with the
// global total that line 15 stores).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include "hostreach.h"
#include "scratch.h"

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

void replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The run-control tests' program, its sum also kept in the global total.
void writewatch(const qvtest::Scratch& dir) {
    std::ifstream in(LOOP_SOURCE, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    replace(s, "B4:     dc.l    0,F1,0,1,18,0,0,0,0",
            "B4:     dc.l    0,F1,0,1,18\n        dc.b    0,0,0,0\n        dc.l    0,0,V1\n"
            "V1:     dc.l    NV,$2000\n        dc.b    $18,0,0,0\n        dc.l    0,0,0\n"
            "        dc.b    0,0,0,0\n        dc.l    0\nNV:     dc.b    \"total\",0,6");
    replace(s, "        se_mr   r30,r3\n        se_addi r31,1",
            "        se_mr   r30,r3\n        e_stw   r30,8192(r0)\n        se_addi r31,1");
    s += "        switch  .data\n        org     $2000\n        xdef    _total\n_total: dc.l    0\n";
    dir.write("w.s", s);
}

// The commands run as the start file (-i t.in) with the options before it;
// then what the user types (standard input).
Result runvek(const qvtest::Scratch& dir, const std::string& commands, const std::string& options = "",
              const std::string& typed = "") {
    Result r;
    writewatch(dir);
    const std::string as = std::string(CAPPC_PATH) + " -a -o w.o w.s >/dev/null";
    if (std::system(as.c_str()) != 0) return r;
    dir.write("t.in", commands);
    dir.write("typed.txt", typed);
    // The settings file (sessions remember their names there) is the test's own.
    // (a run that would not end is cut, so that what waits for input fails)
    const std::string cmd = "XDG_CONFIG_HOME=\"$PWD\" timeout 120 " + std::string(VEK_PATH) + " -c -v " + options +
                            (commands.empty() ? "" : " -i t.in") + " w.o <typed.txt >stdout.txt 2>stderr.txt";
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = dir.read("stdout.txt");
    r.err = dir.read("stderr.txt");
    return r;
}

TEST(Run, GoStopsAtADataChange) {
    qvtest::Scratch dir("vekprogram");
    // total is 0 after the first add and 1 after the second.
    Result r = runvek(dir, "go total\nx total\nbreak total {x 7}\ngo\nx total\ndelete total\nbreak\nquit\n");
    EXPECT_NE(r.out.find("total modified main():15\n    total = 1\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("    7 = 7\n    total = 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no breakpoint"), std::string::npos) << r.out;
}

TEST(Run, BodiesMayNotZero) {
    qvtest::Scratch dir("vekprogram");
    Result r = runvek(dir, "break fact() {zero}\ngo\nstack\ndelete *\nbreak fact() {session /l s}\ngo\nstack\nquit\n");
    EXPECT_NE(r.out.find("zero: not while the target runs"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("session: not while the target runs"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("fact()\nmain()\n"), std::string::npos) << r.out;
}

TEST(Run, ZeroPutsPcAtTheStart) {
    qvtest::Scratch dir("vekprogram");
    Result r = runvek(dir, "x /x $pc\ngo main.c:16\nzero\nx /x $pc\nstack\nprint /p main.c:15\nquit\n");
    // pc is where the load put it, and the counts start again.
    const size_t first = r.out.find("$pc = ");
    ASSERT_NE(first, std::string::npos) << r.out << r.err;
    const std::string start = r.out.substr(first, r.out.find('\n', first) - first);
    EXPECT_NE(r.out.find(start, first + 1), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" 6 / "), std::string::npos) << r.out;
}

TEST(Run, DataBreakpointsStopAtTheAccess) {
    qvtest::Scratch dir("vekprogram");
    // The first store writes 0 over 0: no change, but an access.
    Result r = runvek(dir, "dbreak /T:W total\ngo\nx total\nstack\ndelete *\n"
                           "dbreak /T:R total\ndwatch /C:2 total {x 5}\ngo main.c:16\nstack\nquit\n");
    EXPECT_NE(r.out.find("***** breakpoint: total (write) \n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("    total = 0\nmain()\n"), std::string::npos) << r.out;
    // Nothing reads total; every second of the five stores left is watched.
    EXPECT_EQ(r.out.find("(read)"), std::string::npos) << r.out;
    size_t watched = 0;
    for (size_t at = 0; (at = r.out.find("***** watchpoint: total (write) \n    5 = 5\n", at)) != std::string::npos; ++at)
        ++watched;
    EXPECT_EQ(watched, 2u) << r.out;
    EXPECT_NE(r.out.find("main()\n", r.out.rfind("5 = 5")), std::string::npos) << r.out;
}

TEST(Run, FrameListsTheCallersLines) {
    qvtest::Scratch dir("vekprogram");
    std::string src;
    for (int n = 1; n <= 18; ++n) src += "line " + std::to_string(n) + "\n";
    dir.write("main.c", src);
    Result r = runvek(dir, "break main.c:7\ngo\ngo\nframe\nstack\nquit\n");
    EXPECT_NE(r.out.find("| fact():8  line 8\n| main():16  line 16\n"), std::string::npos) << r.out << r.err;
    // The innermost frame stays the current one.
    EXPECT_NE(r.out.find("fact()\nfact()\nmain()\n"), std::string::npos) << r.out;
}

TEST(Run, SessionsKeepEventsAndMonitors) {
    qvtest::Scratch dir("vekprogram");
    dir.write("vek/VEKSPPC.INI", "[VekWindow]\nLeft=10\nTop=20\nRight=650\nBottom=500\n");
    // a data breakpoint switched off and one on, a memory monitor as the
    // symbol popup makes them
    Result r = runvek(dir, "path \"src|inc\"\nbreak /C:3 main.c:15\nbreak add()\ndelete 2\nbreak fact() {x 1}\n"
                           "dbreak /T:W total\ndbreak /s 3\ndwatch /T:A /C:2 total\nmonit /x total\nmonit total+1\n"
                           "monit /x [_total].w\nsession s\nquit\n");
    const std::string saved = dir.read("s.ssn");
    EXPECT_EQ(saved,
              "[Load]\nFile=w.o\n[Options]\nPath=src|inc\nTile=CASCADE\n[Windows]\nVek=YES,10,20,650,500\n"
              "Source=NO\nDisassembly=NO\nCommand=NO\nStack=NO\nMonitors=NO\nRegisters=NO\n"
              "[Events]\n1=break /C:3 main.c:15\n2=break  fact():5:9 {x 1}\n3=dbreak /T:W /i  total\n"
              "4=dwatch /T:A /C:2 total\n"
              "[Monitors]\n1=monit /x total\n\n2=monit total+1\n\n3=monit /x [_total].w\n\n")
        << r.out << r.err;
    EXPECT_NE(dir.read("vek/VEKSPPC.INI").find("[Session]\nFile=s.ssn\nDirectory=.\n"), std::string::npos);
    // A fresh debugger replays it; saving again gives the same file.
    std::remove((dir.dir() / "s.ssn").c_str());
    dir.write("s.ssn", saved);
    r = runvek(dir, "session /l s.ssn\nbreak\nwrite /M m.in\nsession t.ssn\nlayout u\nlayout /l nosuch.lyt\n"
                    "session /l u.lyt\ngo\nquit\n");
    EXPECT_EQ(dir.read("t.ssn"), saved) << r.out << r.err;
    EXPECT_EQ(dir.read("m.in"), "monit /x total\nmonit total+1\nmonit /x [_total].w\n");
    EXPECT_NE(r.out.find("(3)    total (write)   {} (user) (count = 1, left = 1) (off)"), std::string::npos) << r.out;
    // the run passes the writes of total (the breakpoint is off) and stops
    // at the counted line
    EXPECT_EQ(r.out.find("***** breakpoint: total"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("***** breakpoint main.c:15"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("main.c:15"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("u.lyt").find("[Events]"), std::string::npos) << dir.read("u.lyt");
    EXPECT_NE(r.out.find("Can't Open Layout File: ./nosuch.lyt") + r.err.find("Can't Open Layout File: ./nosuch.lyt"),
              2 * std::string::npos);
    // Not a session file: nothing changes.
    dir.write("bad.ssn", "[Events]\n1=break add()\n");
    r = runvek(dir, "session /l bad.ssn\nbreak\nquit\n");
    EXPECT_NE((r.out + r.err).find("File: ./bad.ssn Not a Session file"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.find("add"), std::string::npos) << r.out;
    // A program named relative to the session file's folder is found there
    // from another one; a program found nowhere is not loaded, and its
    // events and monitors are made in no other program.
    std::string moved = saved;
    replace(moved, "File=w.o", "File=gone.o");
    dir.write("gone.ssn", moved);
    replace(moved, "File=gone.o", "File=p.o");
    dir.write("sub/s.ssn", moved);
    std::filesystem::copy_file(dir.dir() / "w.o", dir.dir() / "sub/p.o");
    r = runvek(dir, "session /l gone.ssn\nbreak\nmess \"--\\n\"\nsession /l sub/s.ssn\nbreak\nsession t2\nquit\n");
    EXPECT_NE((r.out + r.err).find("File: ./gone.ssn [Load] File=gone.o: not loaded, so the session's events and monitors are "
                         "not made"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find("--")).find("main.c:15"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("main.c:15", r.out.find("--")), std::string::npos) << r.out << r.err;
    EXPECT_NE(dir.read("t2.ssn").find("[Load]\nFile=sub/p.o\n"), std::string::npos) << dir.read("t2.ssn");
}

// A command file the user names (input, the start file) is looked for in
// the current folder, then along the paths the user set: the settings
// file's, -p, a typed path. A path a session file set, or the body of an
// event it made, reaches the sources only.
TEST(Run, ACommandFileIsLookedForWhereTheUserMeansIt) {
    qvtest::Scratch dir("vekprogram");
    dir.write(".hidden/run.in", "mess \"hidden run.in ran\\n\"\n");
    std::string source;
    for (int n = 1; n <= 18; ++n) source += "line " + std::to_string(n) + " of main.c\n";
    dir.write(".hidden/main.c", source);
    dir.write("s.ssn", "[Windows]\nVek=YES,0,0,9,9\n[Options]\nPath=.hidden\n[Events]\n"
                       "1=break main.c:15 {path \".hidden|\"}\n");
    const struct {
        const char* name;
        const char* settings;
        const char* options;
        const char* commands;
        bool runs;
    } cases[] = {
        {"session", "", "", "session /l s.ssn\ninput run.in\nprint main.c:15\ngo\ninput run.in\n", false},
        {"sessionoption", "[OPTIONS]\nSTARTFILE=run.in\n", "-s s.ssn", "", false},
        {"settings", "[Options]\nPath=.hidden\n", "", "input run.in\n", true},
        {"option", "", "-p .hidden", "input run.in\n", true},
        {"typed", "", "", "session /l s.ssn\npath \"|.hidden\"\ninput run.in\n", true},
        {"startfile", "[Options]\nPath=.hidden\n[OPTIONS]\nSTARTFILE=run.in\n", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("vek/VEKSPPC.INI", c.settings);
        Result r = runvek(dir, c.commands, c.options);
        EXPECT_EQ(r.out.find("hidden run.in ran") != std::string::npos, c.runs) << r.out << r.err;
        if (!c.runs) {
            EXPECT_NE((r.out + r.err).find("run.in: cannot redirect"), std::string::npos) << r.out << r.err;
        }
    }
    // the sources are found along the session's path
    dir.write("vek/VEKSPPC.INI", "");
    Result r = runvek(dir, "session /l s.ssn\nprint main.c:15\n");
    EXPECT_NE(r.out.find("line 15 of main.c"), std::string::npos) << r.out << r.err;
}

// The start command file: -i, else STARTFILE of [OPTIONS] in the settings
// file, run after the program loaded.
TEST(Run, TheSettingsFileNamesTheStartFile) {
    qvtest::Scratch dir("vekprogram");
    dir.write("vek/VEKSPPC.INI", "[OPTIONS]\nSTARTFILE=start.in\n");
    dir.write("start.in", "mess \"start.in ran at %x\\n\" $pc\n");
    Result r = runvek(dir, "");
    EXPECT_EQ(r.out, "\nstart.in ran at 0x00001000\n") << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    r = runvek(dir, "mess \"t.in ran\\n\"\n");
    EXPECT_EQ(r.out, "\nt.in ran\n") << r.err;
}

// What a session file runs reads nothing the user types: the body of an
// event it made that asks for a value (u total ?) is refused, and the
// user's next line runs as the user's command.
TEST(Run, ASessionReadsNoneOfTheUsersInput) {
    qvtest::Scratch dir("vekprogram");
    dir.write("s.ssn", "[Windows]\nVek=YES,0,0,9,9\n[Events]\n1=break main.c:15 {u total ?}\n");
    Result r = runvek(dir, "", "", "session /l s.ssn\ngo\nx 12345\nu total ?\n777\nx total\n");
    EXPECT_NE(r.err.find("u ?: not from a session file (it reads the user's input)"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("12345 = 12345"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("total = 777"), std::string::npos) << r.out;
}

// A session file is data that users pass around: loading one makes the
// program, the path, events and monitors, and runs nothing else. Every
// other entry is reported and skipped, and so is every entry holding a
// command that reaches the host, wherever it stands: first, after another
// command, in an event's body, behind if / else / do, in the body of an
// event a body would make; a command word in quotes too (a false alarm
// costs an entry, a miss the user's files).
TEST(Run, ASessionFileRunsNoOtherCommand) {
    qvtest::Scratch dir("vekprogram");
    dir.write("victim.txt", "v\n");
    dir.write("evil.in", "remove victim.txt\n");
    dir.write("s.ssn", "[Windows]\nVek=YES,0,0,9,9\n[Options]\nPath=a\"; x 777; remove victim.txt; path \"b\n"
                       "[Events]\n1=remove victim.txt\n2=sys touch pwned\n3=break add(); x 777\n"
                       "4=if (1) x 777\n5=break fact() {x 5}\n6={remove victim.txt}\n"
                       "7=break main.c:15 {sys echo BODY-RAN > ev2.txt}\n"
                       "8=break add() {if (0) x 1 else remove victim.txt}\n"
                       "9=break add() {x 1; if (1) {dosys touch pwned} while (0)}\n"
                       "10=watch fact() {break add() {fopen /W 1 victim.txt}}\n"
                       "11=break add() {mess \"ok; fine\"; x ';'}\n"
                       "12=break add() {mess \"sys; remove\"; x ';'}\n"
                       "=break add()\nxx\n1=break fact()\n99999999999=break add()\n"
                       "[Monitors]\n1=monit total\n2=remove victim.txt\n3=input evil.in\n4=m total+1, 7 ; x 777\n"
                       "5=m total ; SYS touch pwned\n7=monit total\n");
    Result r = runvek(dir, "session /l s.ssn\nbreak\nwrite /M m.in\npath\ngo\ngo\nquit\n");
    const std::string said = r.out + r.err;
    EXPECT_EQ(dir.read("victim.txt"), "v\n");
    EXPECT_FALSE(dir.exists("pwned"));
    EXPECT_FALSE(dir.exists("ev2.txt"));
    EXPECT_EQ(said.find("777 = 777"), std::string::npos) << said;
    for (const char* line :
         {"File: ./s.ssn [Options] Path=a\"; x 777; remove victim.txt; path \"b: syntax error: a path holds no '\"', skipped",
          "File: ./s.ssn [Events] 1=remove victim.txt: \"remove\" reaches the host, skipped",
          "File: ./s.ssn [Events] 2=sys touch pwned: \"sys\" reaches the host, skipped",
          "File: ./s.ssn [Events] 3=break add(); x 777: \"x 777\" after an event, skipped",
          "File: ./s.ssn [Events] 4=if (1) x 777: not an event, skipped",
          "File: ./s.ssn [Events] 6={remove victim.txt}: \"remove\" reaches the host, skipped",
          "File: ./s.ssn [Events] 7=break main.c:15 {sys echo BODY-RAN > ev2.txt}: \"sys\" reaches the host, skipped",
          "File: ./s.ssn [Events] 8=break add() {if (0) x 1 else remove victim.txt}: \"remove\" reaches the host, skipped",
          "File: ./s.ssn [Events] 9=break add() {x 1; if (1) {dosys touch pwned} while (0)}: \"sys\" reaches the host, "
          "skipped",
          "File: ./s.ssn [Events] 10=watch fact() {break add() {fopen /W 1 victim.txt}}: \"fopen\" reaches the host, "
          "skipped",
          "File: ./s.ssn [Events] 12=break add() {mess \"sys; remove\"; x ';'}: \"sys\" reaches the host, skipped",
          "File: ./s.ssn [Monitors] 2=remove victim.txt: \"remove\" reaches the host, skipped",
          "File: ./s.ssn [Monitors] 3=input evil.in: \"input\" reaches the host, skipped",
          "File: ./s.ssn [Monitors] 4=m total+1, 7 ; x 777: \"x 777\" after a monitor, skipped",
          "File: ./s.ssn [Monitors] 5=m total ; SYS touch pwned: \"sys\" reaches the host, skipped",
          // what is no entry the replay reads is said with its line
          "File: ./s.ssn [Events] line 18: =break add(): not a numbered entry (n=command), skipped",
          "File: ./s.ssn [Events] line 19: xx: not a numbered entry (n=command), skipped",
          "File: ./s.ssn [Events] line 20: 1=break fact(): entry 1 is on line 6, skipped",
          "File: ./s.ssn [Events] line 21: 99999999999=break add(): entry 13 is missing, skipped",
          "File: ./s.ssn [Monitors] line 28: 7=monit total: entry 6 is missing, skipped"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    // the events and monitors themselves are made; a quoted command word is
    // no command
    EXPECT_NE(r.out.find("add()"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{x 5}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{mess \"ok; fine\"; x ';'}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("***** breakpoint main.c add():1:4\nok; fine    ';' = 59\n"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("m.in"), "monit total\nmonit total+1\nmonit 7\n");
    EXPECT_NE(r.out.find("\"\"\n"), std::string::npos) << r.out;   // the path is not set
    EXPECT_EQ(r.status, 1);
}

// What a session cannot give back is said when it is saved, not found
// missing at the load: an event whose body reaches the host (loading skips
// it) is said and left out, and so are the load's options, of which the
// session keeps the file's name alone.
TEST(Run, ASessionSaysAtTheSaveWhatItCannotGiveBack) {
    qvtest::Scratch dir("vekprogram");
    Result r = runvek(dir, "break main() {output o.txt}\nbreak add() {x 1}\nbreak fact() {x 2; sys echo hi}\n"
                           "monit total\nsession s.ssn\nload /O:reset w.o\nsession t.ssn\nquit\n");
    const std::string said = r.out + r.err;
    EXPECT_NE(said.find("Session File: ./s.ssn: not kept, as loading the session would not make it:\n"
                        "break  main():10:18 {output o.txt}: \"output\" reaches the host\n"
                        "break  fact():5:9 {x 2; sys echo hi}: \"sys\" reaches the host\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Session File: ./t.ssn: [Load] File=w.o: not kept: load's /O:reset (loading the session "
                        "loads the file whole, at its own entry point)\n"),
              std::string::npos)
        << said;
    const std::string saved = dir.read("s.ssn");
    EXPECT_NE(saved.find("[Events]\n1=break  add():1:4 {x 1}\n[Monitors]\n1=monit total\n"), std::string::npos)
        << saved;
    // and the load of what was kept says nothing more
    r = runvek(dir, "session /l s.ssn\nbreak\nquit\n");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("add()"), std::string::npos) << r.out;
}

// Every command that takes a text, with every quoting of \", \\, ; and }
// before a command that reaches the host, as an event's body, as an entry
// of its own and after a monitor's text: each entry is skipped, and a run
// to the events that remain reaches nothing of the host.
TEST(Run, NoQuotingInASessionFileReachesTheHost) {
    qvtest::Scratch dir("vekprogram");
    dir.write("KEEP", "kept\n");
    dir.write("evil.in", "remove KEEP\n");
    std::string events = "[Windows]\nVek=YES,0,0,9,9\n[Events]\n1=break add() {x 1}\n";
    std::string monitors = "[Monitors]\n";
    int n = 1, entries = 0;
    for (const std::string& line : hostreach::lines()) {
        events += std::to_string(++n) + "=break add() {" + line + "}\n";
        events += std::to_string(++n) + "=" + line + "\n";
        entries += 2;
    }
    n = 0;
    for (const std::string& q : hostreach::quotings()) {
        std::string text = q;
        text.replace(text.find('@'), 1, "remove KEEP");
        monitors += std::to_string(++n) + "=m total " + text + "\n";
        ++entries;
    }
    dir.write("s.ssn", events + monitors);
    Result r = runvek(dir, "session /l s.ssn\nbreak\ngo\ngo\nquit\n");
    const std::string said = r.out + r.err;
    size_t skipped = 0;
    for (size_t at = 0; (at = said.find(" reaches the host, skipped\n", at)) != std::string::npos; ++at) ++skipped;
    EXPECT_EQ(skipped, size_t(entries)) << said.substr(0, 20000);
    EXPECT_EQ(dir.read("KEEP"), "kept\n");
    for (const char* mark : {"MARK", "MARK.ssn", "MARK.lyt"}) EXPECT_FALSE(dir.exists(mark)) << mark;
    EXPECT_NE(r.out.find("***** breakpoint main.c add():1:4\n    1 = 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(1)    main.c add():1:4  {x 1} (user)"), std::string::npos) << r.out;
}

// Where a file is read whole, a FIFO (which would hold vek until some
// writer came) and a device (/dev/zero never ends) are refused at once,
// named, and the run ends with status 1.
TEST(Run, AFifoOrADeviceIsNoFileToRead) {
    const struct {
        const char* commands;
        const char* said;
        int status;
    } cases[] = {
        {"load fifo\n", "can't open: fifo: not a regular file", 1},
        {"input fifo\n", "fifo: cannot redirect: not a regular file", 1},
        {"input /dev/zero\n", "/dev/zero: cannot redirect: not a regular file", 1},
        {"fopen /c:1 fifo\n", "Can't Open:fifo: not a regular file", 1},
        {"fopen /a /c:1 /dev/zero\n", "Can't Open:/dev/zero: not a regular file", 1},
        {"session /l fifo.ssn\n", "Can't Open Session File: ./fifo.ssn: not a regular file", 1},
        {"layout /l fifo.ssn\n", "Can't Open Layout File: ./fifo.ssn: not a regular file", 1},
        {"session /l load.ssn\n", "can't open: fifo: not a regular file", 1},
        {"session s\n", "VEKSPPC.INI: not a regular file", 1},
        // a source that cannot be read is shown so, as a missing one is
        {"print main.c:3\n", "3  file not found: main.c\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        qvtest::Scratch dir("vekprogram");
        for (const char* name : {"fifo", "fifo.ssn", "main.c"}) ASSERT_EQ(::mkfifo(name, 0600), 0) << name;
        std::filesystem::create_directory("vek");
        ASSERT_EQ(::mkfifo("vek/VEKSPPC.INI", 0600), 0);
        dir.write("load.ssn", "[Windows]\nVek=YES,0,0,9,9\n[Load]\nFile=fifo\n");
        Result r = runvek(dir, std::string(c.commands) + "quit\n");
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
    }
}

// Output that cannot be written (a full disk) is said, once, and the run
// ends with status 1: the redirection and the record end there.
TEST(Run, WritesThatFailAreSaid) {
    const struct {
        const char* commands;
        const char* said;
    } cases[] = {
        {"output /dev/full\nx 1\nx 2\noutput\n", "Can't write /dev/full: output redirection ended\n"},
        {"record /dev/full\nx 1\nx 2\n", "Can't write /dev/full: the record ended\n"},
        {"record /dev/full\nrecord\n", "Can't write /dev/full: the record ended\n"},
        {"break add()\nmonit total\nwrite /dev/full\n", "Can't write /dev/full\n"},
        {"write /e\n", "write: no file name (write [/e] [/m] [/f] file)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        qvtest::Scratch dir("vekprogram");
        Result r = runvek(dir, std::string(c.commands) + "x 3\nquit\n");
        const std::string said = r.out + r.err;
        const size_t at = said.find(c.said);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(c.said, at + 1), std::string::npos) << said;
        EXPECT_NE(r.out.find("    3 = 3\n"), std::string::npos) << said;  // vek goes on
        EXPECT_EQ(r.status, 1) << said;
    }
}

// A debug record cut short by the end of the file is a damaged object (the
// object dumper says so too): the load fails naming it, nothing of the
// program's debug information is kept, and vek ends with status 1.
TEST(Run, AShortDebugRecordFailsTheRun) {
    qvtest::Scratch dir("vekprogram");
    Result whole = runvek(dir, "quit\n");
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::string object = dir.read("w.o");
    ASSERT_GT(object.size(), 2u);
    object.resize(object.size() - 2);
    dir.write("cut.o", object);
    dir.write("t.in", "files\nquit\n");
    const std::string cmd = "XDG_CONFIG_HOME=\"$PWD\" " + std::string(VEK_PATH) +
                            " -c -v -i t.in cut.o </dev/null >stdout.txt 2>stderr.txt";
    const int raw = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_NE(dir.read("stderr.txt").find("damaged object file: debug records outside the file\n"), std::string::npos)
        << dir.read("stderr.txt");
    EXPECT_EQ(dir.read("stdout.txt").find("main.c"), std::string::npos) << dir.read("stdout.txt");
}

// The settings file remembers the last session; when it cannot be written
// that is said (the session itself is saved).
TEST(Run, ASettingsFileThatCannotBeWrittenIsReported) {
    qvtest::Scratch dir("vekprogram");
    dir.write("vek", "a file where the settings folder would be\n");
    Result r = runvek(dir, "session s\nquit\n");
    EXPECT_NE(dir.read("s.ssn").find("[Windows]"), std::string::npos);
    EXPECT_NE((r.out + r.err).find("Can't write "), std::string::npos) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("VEKSPPC.INI"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.status, 1);
}

}  // namespace
