// The vek program run with an extension of the samples on its extension
// path, with a screen of each kind or none: Qt's offscreen platform, an X
// server (xvfb-run), an X server with the openbox window manager, or none
// (vek -c).
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace vekrun {

namespace fs = std::filesystem;

enum class Screen { None, Offscreen, X, XManaged };

inline const char* name(Screen s) {
    switch (s) {
    case Screen::None: return "vek -c";
    case Screen::Offscreen: return "offscreen";
    case Screen::X: return "X server";
    case Screen::XManaged: return "X server, openbox";
    }
    return "";
}

// Whether the tools a screen needs are installed (xvfb-run; openbox too).
inline bool available(Screen s) {
    auto have = [](const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; };
    if (s == Screen::X) return have("xvfb-run");
    if (s == Screen::XManaged) return have("xvfb-run") && have("openbox");
    return true;
}

struct Outcome {
    int status = -1;
    std::string out;
};

struct Vek {
    scratch::Dir dir{"vekrun"};
    std::string program;

    // The extension on the extension path, the loop program assembled
    // (and main.c, its source, beside it), settings lines after the path.
    explicit Vek(const std::string& extension, const std::string& settings = "") {
        fs::create_directories(dir.path() / "ext");
        fs::copy_file(std::string(SAMPLES) + extension + ".so", dir.path() / "ext" / (extension + ".so"));
        fs::create_directories(dir.path() / "vek");
        std::ofstream(dir.path() / "vek" / "VEKSPPC.INI")
            << "[Options]\r\nExtenPath=" << dir.file("ext") << "\r\n" << settings;
        fs::create_directories(dir.path() / "run");
        fs::permissions(dir.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
        program = dir.file("loop.o");
        const std::string cmd = std::string(CAPPC_PATH) + " -a -o " + program + " " + LOOP_SOURCE + " >/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        // (the source lines of the program, as the comment of loop.s has them)
        std::ifstream src(LOOP_SOURCE);
        std::ofstream c(dir.file("main.c"));
        for (std::string line; std::getline(src, line) && line.rfind(";", 0) == 0;)
            if (line.size() > 6 && std::isdigit(static_cast<unsigned char>(line[3]))) c << line.substr(6) << "\n";
    }

    // Runs vek on the screen given with the arguments (the program file
    // last), its standard input held open until it ends (a vek -c meets no
    // end of input meanwhile). With windows, a box or dialog that would wait
    // for a person is answered at once and named in the output
    // (VEK_TEST_NOWAIT), and on an X server every Qt warning ends the
    // program (QT_FATAL_WARNINGS). The timeout only guards the test run
    // against a vek that never ends.
    Outcome run(Screen screen, const std::string& args, const std::string& input = "") {
        // (env's options before its settings)
        std::string unset, env = " XDG_CONFIG_HOME=" + dir.path().string() + " XDG_RUNTIME_DIR=" + dir.file("run") +
                                  " VEK_TEST_NOWAIT=1 LSAN_OPTIONS=suppressions=" + LSAN_SUPPRESSIONS;
        std::string prefix, flags = " -b ";
        switch (screen) {
        case Screen::None:
            unset = " -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
            flags = " -c -b ";
            break;
        case Screen::Offscreen: env += " QT_QPA_PLATFORM=offscreen"; break;
        case Screen::X:
        case Screen::XManaged:
            unset = " -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
            env += " QT_FATAL_WARNINGS=1";
            prefix = std::string("xvfb-run -a -s '-screen 0 1280x1024x24' sh ") + ONSCREEN_SH +
                     (screen == Screen::XManaged ? " openbox " : " plain ");
            break;
        }
        env = "env" + unset + env;
        const std::string cmd = "cd " + dir.path().string() + " && exec timeout 900 " + prefix + env + " " +
                                VEK_PATH + flags + args + " >out.txt 2>&1";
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

inline bool has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

// The lines of the output that neither vek nor the extension wrote: Qt's
// and the X tools' messages. The offscreen platform says that it cannot
// pass size hints on to a window manager; the sanitizers' leak report of
// the toolkit's own allocations (suppressed) ends with its summary.
inline std::vector<std::string> foreign(const std::string& out, const std::vector<std::string>& ours) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        bool known = line.empty() || line == "This plugin does not support propagateSizeHints()";
        for (const std::string& prefix : ours) known = known || line.find(prefix) != std::string::npos;
        for (const char* leak : {"Suppressions used:", "count      bytes template", "libdbus-1", "-------------"})
            known = known || line.find(leak) != std::string::npos;
        if (!known) lines.push_back(line);
    }
    return lines;
}

}  // namespace vekrun
