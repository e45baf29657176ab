// Confined commands: what a session file's entries run, and the bodies of
// the events they make, may not reach the host. The interpreter itself
// refuses the command, as it splits the line, whatever its quoting.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "harness.h"
#include "hostreach.h"
#include "vek/command/data/data.h"
#include "vek/core/support/system.h"

namespace {

using vektest::Vek;

// A folder as the table of host-reaching lines expects it, with the loop
// program made to end where it would loop for ever (a run to a data change
// that never comes then ends too).
struct Folder {
    qvtest::Scratch dir{"vekconfined"};
    Folder() {
        dir.write("KEEP", "kept\n");
        dir.write("evil.in", "remove KEEP\n");
        std::ifstream in(LOOP_SOURCE, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), {});
        s.replace(s.find("L2:     e_b     L2"), 18, "L2:     dc.w    0");
        dir.write("w.s", s);
        const std::string as = std::string(CAPPC_PATH) + " -a -o w.o w.s >/dev/null";
        EXPECT_EQ(std::system(as.c_str()), 0);
        vek::resetshell();
        vek::adddatacommands();  // the channel commands and remove too
    }
    // What reached the host: a shell started, KEEP removed, MARK made.
    std::string reached() const {
        std::string t;
        if (!vek::shellstate().cmdline.empty()) t += "a shell started (" + vek::shellstate().cmdline + ") ";
        if (!dir.exists("KEEP")) t += "KEEP removed ";
        if (dir.exists("MARK") || dir.exists("MARK.ssn") || dir.exists("MARK.lyt")) t += "MARK made ";
        return t;
    }
};

// Every line of the table, run confined on the loaded program: nothing
// reaches the host, and the refusal is said where the interpreter came to
// the host command.
TEST(Confined, NoQuotingHidesACommandThatReachesTheHost) {
    Folder f;
    Vek v(false);
    v.run("load w.o");
    ASSERT_EQ(hostreach::lines().size(), hostreach::commands().size() * hostreach::quotings().size());
    ASSERT_GE(hostreach::quotings().size(), 16u) << "the table " HOSTREACH_TABLE " is read";
    size_t refused = 0;
    for (const std::string& line : hostreach::lines()) {
        SCOPED_TRACE(line);
        v.host.err.clear();
        {
            vek::Confinement confined(*v.d, true);
            v.d->doblock(line.c_str(), 1);
        }
        ASSERT_EQ(f.reached(), "");
        if (v.host.err.find(": not from a session file (it reaches the host)\n") != std::string::npos) ++refused;
        ASSERT_EQ(v.d->journal, nullptr);
    }
    // the table does reach its host commands (many lines run them)
    EXPECT_GT(refused, hostreach::lines().size() / 4);
    // outside the confinement the same command runs
    v.host.err.clear();
    v.run("remove KEEP");
    EXPECT_EQ(f.reached(), "KEEP removed ") << v.host.err;
}

// An event made confined runs its body confined, also when the run that
// reaches it is the user's, and so do the events that body makes and the
// event made again by a reload. A body the user gives it later is the
// user's own.
TEST(Confined, EventsMadeConfinedRunTheirBodiesConfined) {
    Folder f;
    Vek v(false);
    v.run("load w.o");
    {
        vek::Confinement confined(*v.d, true);
        v.run("break _add {path \"a\\\"; remove KEEP; x 1}\nbreak _fact {break fact() {remove KEEP}}");
    }
    ASSERT_EQ(v.d->events.size(), 2u);
    EXPECT_TRUE(v.d->events[0]->confined);
    v.run("go");
    EXPECT_EQ(f.reached(), "");
    EXPECT_EQ(v.host.err, "Error: remove: not from a session file (it reaches the host)\n");
    // the body of _fact makes a breakpoint in fact(), whose body runs next
    v.run("delete 1\ngo\ngo");
    EXPECT_EQ(f.reached(), "");
    EXPECT_EQ(v.where().substr(0, 5), "fact:");
    ASSERT_EQ(v.d->events.size(), 2u);
    EXPECT_TRUE(v.d->events[0]->confined);
    EXPECT_EQ(v.d->events[0]->kind, 't');
    // kept through a reload
    ASSERT_TRUE(v.d->reload("w.o"));
    ASSERT_EQ(v.d->events.size(), 2u);
    for (auto& e : v.d->events) EXPECT_TRUE(e->confined) << v.d->eventline(*e);
    v.run("go\ngo");
    EXPECT_EQ(f.reached(), "");
    // the user's own body runs as the user's
    v.host.err.clear();
    v.run("load w.o\nbreak _add {remove KEEP}\ngo");
    EXPECT_EQ(f.reached(), "KEEP removed ") << v.host.err << v.host.out << v.where();
}

// A line no extension may take while confined: what it would do is not known.
TEST(Confined, NoLineGoesToAnExtension) {
    Vek v;
    static int taken = 0;
    taken = 0;
    v.d->extcmd = [](vek::Cursor) {
        ++taken;
        return 1;
    };
    {
        vek::Confinement confined(*v.d, true);
        v.run("xyz 1");
    }
    EXPECT_EQ(taken, 0);
    v.run("xyz 1");
    EXPECT_EQ(taken, 1);
}

}  // namespace
