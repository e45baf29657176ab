// Extensions that call vek from threads of their own (threads.c), in the
// vek program with its windows (offscreen) and without a screen: each call
// is answered while vek is idle and while a run goes on, and vek ends
// without waiting for ever when an extension's CloseExtension waits for a
// thread that calls it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
};

struct ThreadsVek {
    scratch::Dir dir{"vekthreads"};
    std::string program;

    // The extension on the extension path, the loop program assembled.
    explicit ThreadsVek(const std::string& variant) {
        fs::create_directories(dir.path() / "ext");
        fs::copy_file(std::string(SAMPLES) + variant + ".so", dir.path() / "ext" / (variant + ".so"));
        fs::create_directories(dir.path() / "vek");
        std::ofstream(dir.path() / "vek" / "VEKSPPC.INI") << "[Options]\r\nExtenPath=" << dir.file("ext") << "\r\n";
        program = dir.file("loop.o");
        const std::string cmd = std::string(CAPPC_PATH) + " -a -o " + program + " " + LOOP_SOURCE + " >/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    // Runs vek with the windows (offscreen) or with -c, the input given,
    // its standard input held open until it ends (so that a batch vek
    // meets no end of input meanwhile). The timeout only guards the test
    // run against a vek that never ends.
    Outcome run(bool windows, const std::string& args, const std::string& input = "") {
        const std::string env = windows ? "env QT_QPA_PLATFORM=offscreen" : "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
        const std::string cmd = "cd " + dir.path().string() + " && exec timeout 300 " + env + " XDG_CONFIG_HOME=" +
                                dir.path().string() + " XDG_RUNTIME_DIR=" + dir.path().string() + " " + VEK_PATH +
                                (windows ? " -b " : " -c -b ") + args + " >out.txt 2>&1";
        Outcome r;
        int in[2];
        if (pipe(in) != 0) return r;
        const pid_t child = fork();
        if (child == 0) {
            dup2(in[0], 0);
            close(in[0]);
            close(in[1]);
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        if (!input.empty() && write(in[1], input.data(), input.size()) != ssize_t(input.size())) r.out = "short write\n";
        int raw = 0;
        if (child > 0) waitpid(child, &raw, 0);
        close(in[1]);
        r.status = child > 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream f(dir.file("out.txt"));
        std::stringstream s;
        s << f.rdbuf();
        r.out += s.str();
        return r;
    }
};

bool has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

TEST(ExtensionThreads, EveryKindOfCallIsAnsweredIdleAndWhileARunGoesOn) {
    ThreadsVek v("threads");
    ASSERT_FALSE(v.program.empty());
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "windows" : "vek -c");
        const Outcome r = v.run(windows, v.program);
        EXPECT_EQ(r.status, 1) << r.out;   // (the unknown command's error)
        for (const std::string phase : {"idle", "run", "after"}) {
            for (const char* line :
                 {"files main.c", "fact 1", "sections 1", "memory 1", "pc 1", "disassemble 1", "exec 1", "captured 42",
                  "unknown 0", "expression 1", "xexpr 1", "variable 0", "callback 1", "menuid 1", "ini 1",
                  "records 1", "symbol 1", "check 1", "cycles answered"})
                EXPECT_TRUE(has(r.out, "threads " + phase + " " + line)) << phase << " " << line << "\n" << r.out;
            // the windows answer where there are windows
            const std::string shown = windows ? "1" : "0";
            EXPECT_TRUE(has(r.out, "threads " + phase + " window " + shown)) << r.out;
            EXPECT_TRUE(has(r.out, "threads " + phase + " command window " + shown)) << r.out;
        }
        for (const char* line : {"threads run cycles grow", "threads run running 1", "threads stopped yes",
                                        "threads after stopped 1", "threads quit returned", "threads closed joined"})
            EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    }
}

// vek ends while the thread calls it: its calls return at once from the
// end on, so CloseExtension's wait for it ends.
TEST(ExtensionThreads, AThreadThatCallsOnDoesNotHoldTheEnd) {
    ThreadsVek v("linger");
    ASSERT_FALSE(v.program.empty());
    std::ofstream(v.dir.file("q.in")) << "linger wait\nquit\n";
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "windows" : "vek -c");
        const Outcome r = windows ? v.run(true, "-i q.in " + v.program) : v.run(false, v.program, "linger wait\nquit\n");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(has(r.out, "threads answers enough")) << r.out;
        EXPECT_TRUE(has(r.out, "threads closed joined")) << r.out;
    }
}

// vek's thread waits in extension code for a thread of the extension that
// calls vek (InitExtension, a command word, a callback): the calls are
// answered meanwhile, while the other thread goes on calling too.
TEST(ExtensionThreads, AWaitForAWorkerThatCallsVekEnds) {
    ThreadsVek v("linger");
    ASSERT_FALSE(v.program.empty());
    const std::string input = "linger join\nlinger status\nistep\nlinger wait\nquit\n";
    std::ofstream(v.dir.file("q.in")) << input;
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "windows" : "vek -c");
        const Outcome r = windows ? v.run(true, "-i q.in " + v.program) : v.run(false, v.program, input);
        EXPECT_EQ(r.status, 0) << r.out;
        for (const char* line : {"threads init joined 1", "threads join joined 1", "threads status 1 joined 1",
                                 "threads status 0 joined 1", "threads answers enough", "threads closed joined"})
            EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    }
}

}  // namespace
