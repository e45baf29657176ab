// A debugger on a fresh session with its output captured, and the test
// program (loop.s) assembled once per test process.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "platform/window.h"
#include "loopprogram.h"
#include "scratch.h"
#include "vek/command/control/control.h"
#include "vek/core/support/output.h"

namespace vektest {

struct Capture : platform::WindowHost {
    std::string out, err;
    // What the user does where a run or a loop lets the windows work (a
    // key pressed while it goes on, say).
    std::function<void()> atpump;
    void cmdappend(std::string_view text) override { out += text; }
    bool pumpmsgs() override {
        if (atpump) atpump();
        return false;
    }
    platform::BoxAnswer messagebox(const platform::BoxRequest& box) override {
        err += box.caption + ": " + box.text;
        if (err.back() != '\n') err += '\n';
        return platform::BoxAnswer::Ok;
    }
};

struct Vek {
    Capture host;
    std::unique_ptr<vek::Session> s;
    std::unique_ptr<vek::Debugger> d;

    explicit Vek(bool load = true) {
        vek::resetoutput();
        platform::setwindowhost(&host);
        s = vek::freshsession();
        d = std::make_unique<vek::Debugger>(*s);
        d->quiet = true;
        if (load) {
            EXPECT_FALSE(program().empty());
            run("load " + program());
            host.out.clear();
        }
    }
    ~Vek() {
        d.reset();
        s.reset();
        platform::setwindowhost(nullptr);
    }
    // Each line as the Command window's edit line runs it.
    void run(const std::string& lines) {
        std::istringstream in(lines);
        std::string line;
        while (std::getline(in, line)) d->doblock(line.c_str(), 1);
    }
    uint32_t pc() { return s->target.regs.getpc(); }
    uint32_t reg(unsigned n) { return s->target.regs.core0()[n]; }
    // "function:line" of the innermost frame, "-" without one.
    std::string where() {
        vek::CallFrame* f = d->innermost();
        return f ? f->func->name + ":" + std::to_string(f->line) : "-";
    }
    int depth() { return int(d->frames.size()); }
    // Registers, time, instruction count, the hits and cycles of every line
    // record, and each function's call statistics (in the order of the
    // debug information: files, then functions by address), as text.
    std::string counts() {
        std::string t = s->regdump() + " time " + std::to_string(s->cycles()) + " n " +
                        std::to_string(s->instructions()) + "\n";
        for (vek::LineRecord* r : d->di().lines)
            t += std::to_string(r->line) + ":" + std::to_string(r->hits) + "/" + std::to_string(r->cycles) + " ";
        t += "\n";
        for (auto& file : d->di().files)
            for (auto& fn : file->funcs) {
                auto at = d->stats.find(fn.get());
                if (at == d->stats.end()) continue;
                const vek::FuncStats& st = at->second;
                t += fn->name + " calls " + std::to_string(st.calls) + " total " + std::to_string(st.total) +
                     " own " + std::to_string(st.minown) + "-" + std::to_string(st.maxown) + " incl " +
                     std::to_string(st.minincl) + "-" + std::to_string(st.maxincl) + "\n";
            }
        return t;
    }
    uint32_t symbol(const std::string& name) { return s->symbolport.findsym(name).value_or(0); }
};

}  // namespace vektest
